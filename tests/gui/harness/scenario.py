"""What every scenario script shares around its steps: the report of each step and the verdict,
and the command line (the program, expected_board, the window manager)."""

import argparse
import os
import subprocess
import time

from .report import TestFailure, log
from .window_manager import DEFAULT_WM, WINDOW_MANAGERS


class Scenario:
    """Runs named steps in order and reports each; the first failing step ends the scenario
    (later steps build on the state the earlier ones left)."""

    def __init__(self, name):
        self.name = name
        self.t0 = time.monotonic()

    def step(self, title):
        log(f"[{time.monotonic() - self.t0:6.2f} s] {title}")

    def ok(self, cond, message):
        if not cond:
            raise TestFailure(message)

    def main(self, body):
        try:
            body()
        except TestFailure as e:
            log(f"FAIL {self.name}: {e}")
            return 1
        except subprocess.CalledProcessError as e:
            log(f"FAIL {self.name}: {e.cmd} -> {e.returncode}: {e.stderr}")
            return 1
        log(f"PASS {self.name} ({time.monotonic() - self.t0:.1f} s)")
        return 0


def args(more_options=None):
    """(program, expected_board tool) from a scenario's command line. `--wm NAME` chooses the
    window manager of every Desktop the scenario starts (as ORVANTO_WM does). A scenario with
    options of its own adds them with `more_options(parser)`, and gets the parsed options
    third."""
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", metavar="ORVANTO_BINARY")
    parser.add_argument("tool", metavar="EXPECTED_BOARD_TOOL")
    add_wm_option(parser)
    if more_options:
        more_options(parser)
    a = parser.parse_args()
    return (a.binary, a.tool, a) if more_options else (a.binary, a.tool)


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
