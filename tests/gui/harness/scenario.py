"""The one way in for a GUI scenario: run_scenario makes the command line, the report, the
private desktop and the program's main window from a name and a body."""

import argparse
import functools
import os
import re
import subprocess
import time

from .desktop import Desktop
from .engine import Engine
from .facts import program_facts
from .main_window import MainWindow
from .report import Skip, TestFailure, log
from .window_manager import DEFAULT_WM, WINDOW_MANAGERS

# The exit code ctest reports as skipped (SKIP_RETURN_CODE).
SKIPPED = 77


class Scenario:
    """Runs named steps in order and reports each; the first failing step ends the scenario
    (later steps build on the state the earlier ones left). What it knows of the program comes
    from its command line (`options`: binary, tool, wm and the scenario's own)."""

    def __init__(self, name, options=None):
        self.name = name
        self.options = options
        self.variant = None  # the desktop the body runs on, of those run_scenario was given
        self.t0 = time.monotonic()

    def step(self, title):
        log(f"[{time.monotonic() - self.t0:6.2f} s] {title}")

    def ok(self, cond, message):
        if not cond:
            raise TestFailure(message)

    @functools.cached_property
    def facts(self):
        """What the program's code says of itself (harness.facts)."""
        return program_facts(self.options.tool)

    @functools.cached_property
    def engine(self):
        """The boards the program must show (expected_board)."""
        return Engine(self.options.tool)

    def desktop(self, **kwargs):
        """A new private desktop for the program (Desktop's keyword arguments), its work folder
        named after the scenario and the variant."""
        name = "-".join(re.sub(r"[^a-z0-9]+", "-", part.lower()).strip("-")
                        for part in (self.name, self.variant) if part)
        return Desktop(self.options.binary, name, **kwargs)

    def main(self, body):
        """Runs body(); returns the exit code: 0 passed, 1 failed, SKIPPED."""
        try:
            body()
        except Skip as e:
            log(f"SKIP {self.name}: {e}")
            return SKIPPED
        except TestFailure as e:
            log(f"FAIL {self.name}: {e}")
            return 1
        except subprocess.CalledProcessError as e:
            log(f"FAIL {self.name}: {e.cmd} -> {e.returncode}: {e.stderr}")
            return 1
        log(f"PASS {self.name} ({time.monotonic() - self.t0:.1f} s)")
        return 0


def run_scenario(name, body, options=None, variants=None, start=True):
    """Runs a scenario from its command line (`[--wm WM] [its own options] ORVANTO_BINARY
    EXPECTED_BOARD_TOOL`) and returns its exit code.

    body(sc, w): the steps, `sc` the Scenario (step, ok, facts, engine, options, variant), `w`
    the program's MainWindow on a fresh private desktop (`w.d`); started, the title window gone
    and the mouse parked, or with `start` False not yet started (the body calls w.start(), or
    w.launch() and w.wait_shown(), after what must come first).
    options(parser): adds the scenario's own options (argparse), read back in sc.options.
    variants(options): {name: Desktop keyword arguments}: the body runs once on a fresh desktop
    of each, in order, sc.variant naming it; else once on a plain one."""
    parser = argparse.ArgumentParser(description=name)
    parser.add_argument("binary", metavar="ORVANTO_BINARY")
    parser.add_argument("tool", metavar="EXPECTED_BOARD_TOOL")
    add_wm_option(parser)
    if options:
        options(parser)
    sc = Scenario(name, parser.parse_args())

    def each_desktop():
        for variant, desktop_args in (variants(sc.options) if variants else {None: {}}).items():
            sc.variant = variant
            with sc.desktop(**desktop_args) as d:
                w = MainWindow(d, sc.engine)
                if start:
                    w.start()
                body(sc, w)

    return sc.main(each_desktop)


def add_wm_option(parser):
    """--wm: sets ORVANTO_WM for this process, which every Desktop started without a `wm` of
    its own follows."""
    class SetWm(argparse.Action):
        def __call__(self, parser, namespace, value, option_string=None):
            os.environ["ORVANTO_WM"] = value
            setattr(namespace, self.dest, value)
    parser.add_argument("--wm", choices=sorted(WINDOW_MANAGERS), action=SetWm,
                        help=f"window manager of the private desktop (default: $ORVANTO_WM, "
                             f"else {DEFAULT_WM})")
