#!/usr/bin/env python3
"""The pace of a 1 ms run as a person sees it: generations a second read off the real window's
picture, for the largest board at one pixel a cell (874 x 607) and the default board at ten
(60 x 60), young (the first second after a fill) and later (a second past generation 600), on
one display path: a window manager, an X server with or without MIT-SHM, or a slow link between
the program and the server. A run is stopped with Arresto and the generation it left on screen
is found by the engine, so nothing inside the program is trusted. The processor time per
generation (user + system, from /proc) of the program, the X server and the window manager (its
whole session: xfwm4's D-Bus and settings daemons too) and their sum, the whole desktop's, is
measured over a longer run of the large board, and again while its window is iconified. The slow
link's relay is shown apart, outside the sum: it stands for the network, not for a part of the
desktop.

    PYTHONPATH=tests/gui python3 bench/pace.py [--wm WM] [--no-shm] [--link-mbit M] \\
        [--cpu-seconds S] ORVANTO EXPECTED_BOARD"""

import argparse
import os
import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, TXT_HEIGHT, TXT_TIMER, TXT_WIDTH, Desktop,
                     Engine, MainWindow, TestFailure, add_wm_option, processor_time_used,
                     processor_times)

BOARDS = [(874, 607), (60, 60)]
LATER = 600        # the later pace is measured past this generation
SECONDS = 1.0      # each measured stretch of the run
MAX_GENERATIONS = 20000
# The seed's day: its 60 x 60 soup goes on changing until generation 2472, past both stretches.
FAKE_DATE = "2026-01-09 00:00:00"


class Run:
    """A 1 ms run of one board in the main window `w`, started and stopped by clicks."""

    def __init__(self, w, columns, rows):
        self.w, self.columns, self.rows = w, columns, rows
        w.set_field(TXT_WIDTH, str(columns))
        w.set_field(TXT_HEIGHT, str(rows))
        w.set_field(TXT_TIMER, "1")
        w.click(BTN_CASUALE)
        w.wait_picture(w.engine.board(columns, rows, w.seed), "after Casuale", timeout=60)

    def stretch(self, seconds):
        """Runs for about `seconds`; returns the seconds between the clicks on Avvio and
        Arresto and the generation then on screen."""
        start = self.w.timed_click(BTN_AVVIO)["mono"][1]
        time.sleep(seconds)
        stop = self.w.timed_click(BTN_ARRESTO)["mono"][0]
        return stop - start, self.shown_generation()

    def shown_generation(self):
        return self.w.stopped_generation(self.columns, self.rows, MAX_GENERATIONS,
                                         "after Arresto")


def pace(w, columns, rows):
    """(young, later) generations a second."""
    run = Run(w, columns, rows)
    seconds, young = run.stretch(SECONDS)
    generation = young
    while generation < LATER:
        _, generation = run.stretch(min(5.0, (LATER - generation) / max(young, 1) * 1.2 + 0.05))
    seconds_later, later = run.stretch(SECONDS)
    return young / seconds, (later - generation) / seconds_later


# The parts of the desktop whose processor time is summed, and the link's relay, shown apart.
DESKTOP_PARTS = ("program", "X server", "window manager")
WHOLE = "whole desktop"
LINK = "link"


def cpu_per_generation(w, seconds, iconify=False):
    """Milliseconds of processor time per generation of 874 x 607 at 1 ms, {part: ms} for each
    part of the desktop, the whole desktop and the link where there is one, and generations a
    second. With `iconify` the window is iconified for the run but its first and last moments
    (its buttons are clicked while it is shown), and the generations are counted from the
    picture once it is shown again."""
    run = Run(w, 874, 607)
    before = processor_times(w.d.processes())
    start = w.timed_click(BTN_AVVIO)["mono"][1]
    if iconify:
        w.iconify()
    time.sleep(seconds)
    if iconify:
        w.restore()
    stop = w.timed_click(BTN_ARRESTO)["mono"][0]
    used = processor_time_used(before, processor_times(w.d.processes()))
    generations = run.shown_generation()
    ms = {part: 1000 * used[part] / generations for part in used}
    ms[WHOLE] = sum(ms[part] for part in DESKTOP_PARTS)
    return ms, generations / (stop - start)


def cpu_table(rows):
    """Lines of a table of processor time per generation: `rows` [(label, {column: ms})], the
    columns in the order of the first row's."""
    columns = [c for c in (*DESKTOP_PARTS, WHOLE, LINK) if c in rows[0][1]]
    width = max(len(label) for label, _ in rows) + 2
    lines = ["  processor time a generation of 874 x 607, ms"
             + (" (the link's relay outside the whole desktop)" if LINK in columns else ""),
             " " * (4 + width) + "  ".join(columns)]
    for label, ms in rows:
        lines.append(f"    {label:<{width}}" + "  ".join(f"{ms[c]:>{len(c)}.3f}" for c in columns))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("tool")
    add_wm_option(parser)
    parser.add_argument("--no-shm", action="store_true", help="an X server without MIT-SHM")
    parser.add_argument("--link-mbit", type=float,
                        help="the program reaches the server through a link of this rate")
    parser.add_argument("--cpu-seconds", type=float, default=5,
                        help="length of the runs whose processor time is measured (0: none)")
    a = parser.parse_args()
    xvfb_args = ("-extension", "MIT-SHM") if a.no_shm or a.link_mbit else ()
    link_rate = a.link_mbit * 1e6 / 8 if a.link_mbit else None
    label = (a.wm or os.environ.get("ORVANTO_WM") or "openbox") + (
        f", {a.link_mbit:g} Mbit/s link" if a.link_mbit else "") + (
        ", no MIT-SHM" if xvfb_args else "")
    with Desktop(a.binary, "pace", xvfb_args=xvfb_args, link_rate=link_rate) as d:
        d.program.fake_date = FAKE_DATE
        w = MainWindow(d, Engine(a.tool)).start()
        rates = {board: pace(w, *board) for board in BOARDS}
        print(f"1 ms run, {label}: generations a second read off the screen")
        for (columns, rows), (young, later) in rates.items():
            print(f"  {columns} x {rows}: young {young:7.1f}   later {later:7.1f}")
        big, small = rates[BOARDS[0]], rates[BOARDS[1]]
        print(f"  pace of 874 x 607 against 60 x 60: young {big[0] / small[0]:.2f}   "
              f"later {big[1] / small[1]:.2f}")
        if a.cpu_seconds > 0:
            rows = []
            for iconify in (False, True):
                ms, rate = cpu_per_generation(w, a.cpu_seconds, iconify)
                rows.append((f"{'iconified' if iconify else 'shown'}, {rate:.0f} a second", ms))
            print("\n".join(cpu_table(rows)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except TestFailure as e:
        print(f"pace: {e}", file=sys.stderr)
        sys.exit(1)
