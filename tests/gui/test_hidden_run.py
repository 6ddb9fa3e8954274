#!/usr/bin/env python3
"""A run keeps its pace whether a person sees it or not: shown, iconified, covered whole by
another window, or left on another workspace, a run makes no more generations than its timer
ticks in the time it ran, and at 20 ms on a small board nearly all of them; at 1 ms on a board
of a pixel a cell, no more than one generation a millisecond. The generations are read off the
screen and found by the engine; the time is the time between the clicks on Avvio and Arresto.
Under the window manager chosen by --wm (or ORVANTO_WM)."""

import contextlib
import math
import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, TXT_HEIGHT, TXT_TIMER, TXT_WIDTH,
                     poll_until, require, run_scenario)

HIDDEN_SECONDS = 1.5  # how long the window stays out of sight during a run
# (interval in ms, columns, rows, least share of the ticks that must make a generation). At
# 20 ms a step of 60 x 60 cells takes a small part of the interval: a run that falls far
# behind its ticks, out of sight or not, has lost them. At 1 ms a step and a picture of 874 x
# 607 cells take about the interval itself: how many fit says how fast the machine is, so only
# the bound holds there, and that the run ran.
RUNS = [
    (20, 60, 60, 0.6),
    (1, 874, 607, None),
]


@contextlib.contextmanager
def shown(w):
    yield


@contextlib.contextmanager
def iconified(w):
    w.iconify()
    yield
    w.restore()


@contextlib.contextmanager
def covered(w):
    with w.covered():
        yield


def desktop_now(d):
    """The workspace the person is on."""
    out = d.server.run(["xdotool", "get_desktop"], check=False).strip()
    return int(out) if out.isdigit() else None


def desktop_count(d):
    out = d.server.run(["xdotool", "get_num_desktops"], check=False).strip()
    return int(out) if out.isdigit() else 0


@contextlib.contextmanager
def elsewhere(w):
    """The person goes to the second workspace, the window left on the first."""
    d = w.d
    d.input.xdotool("set_desktop", 1)
    poll_until(lambda: desktop_now(d) == 1 and w.geometry()["map"] == "IsUnMapped", 10,
               failure="the window still shows after going to the second workspace")
    yield
    d.input.xdotool("set_desktop", 0)
    poll_until(lambda: desktop_now(d) == 0 and w.geometry()["map"] == "IsViewable", 10,
               failure="the window did not show again back on its workspace")


HIDINGS = {
    "shown": shown,
    "iconified": iconified,
    "covered whole by another window": covered,
    "on another workspace": elsewhere,
}


def body(sc, w):
    require("xlogo")
    d = w.d
    sc.step("the window manager has two workspaces or more")
    if desktop_count(d) < 2:
        d.input.xdotool("set_num_desktops", 2)
    sc.ok(poll_until(lambda: desktop_count(d) >= 2, 10),
          f"{d.wm.name} keeps fewer than two workspaces")
    sc.ok(desktop_now(d) == 0, f"the desktop starts on workspace {desktop_now(d)}")
    distinct = {}  # (columns, rows) -> generations known to be all different boards
    for interval, columns, rows, least in RUNS:
        w.set_field(TXT_WIDTH, str(columns))
        w.set_field(TXT_HEIGHT, str(rows))
        w.set_field(TXT_TIMER, str(interval))
        first = w.engine.board(columns, rows, w.seed)
        for how, hiding in HIDINGS.items():
            sc.step(f"a {interval} ms run of {columns} x {rows}, {how}")
            w.click(BTN_CASUALE)
            w.wait_picture(first, f"Casuale {columns} x {rows}")  # generation 0
            start = w.timed_click(BTN_AVVIO)
            with hiding(w):
                time.sleep(HIDDEN_SECONDS)
            stop = w.timed_click(BTN_ARRESTO)
            longest = stop["mono"][1] - start["mono"][0]
            shortest = stop["mono"][0] - start["mono"][1]
            # The run starts once the program has the Avvio click, after it was sent, and its
            # ticks come no sooner than an interval apart from there. One tick more than fit
            # for the other edge: the Arresto click may come in when a tick is due, and the
            # main loop may run that tick before it reads the click.
            bound = math.floor(longest * 1000 / interval) + 1
            # Searched one past the bound: a picture of a later generation is not found, which
            # fails as surely (and the board of a pixel a cell comes back to an earlier one
            # after some five thousand generations: a search much further would be ambiguous).
            maxgen = bound + 1
            check_distinct(sc, w, columns, rows, maxgen, distinct)
            made = w.stopped_generation(columns, rows, maxgen, f"after the run {how}")
            sc.step(f"  {made} generations in {shortest:.3f}..{longest:.3f} s")
            sc.ok(made <= bound, f"{made} generations in at most {longest:.3f} s at "
                  f"{interval} ms: more than the {bound} ticks that fit")
            want = math.ceil(least * shortest * 1000 / interval) if least else 1
            sc.ok(made >= want, f"{made} generations in at least {shortest:.3f} s at "
                  f"{interval} ms: fewer than {want}")

    sc.step("closing the window")
    w.close()


def check_distinct(sc, w, columns, rows, maxgen, distinct):
    """A board read off the screen is found as the first generation that equals it: fewer
    generations than were made, if the board came back to an earlier one. The boards up to
    `maxgen` must all differ (then the last one is found where it is)."""
    if distinct.get((columns, rows), -1) >= maxgen:
        return
    # Half as far again: the next runs, about as long, need not search once more.
    maxgen += maxgen // 2
    last = w.engine.board(columns, rows, w.seed, maxgen)
    found = w.engine.find(last, w.seed, maxgen)
    sc.ok(found == maxgen, f"{columns} x {rows}: generation {maxgen} is generation {found} "
          "again: choose another size, the generation read off the screen would be ambiguous")
    distinct[(columns, rows)] = maxgen


if __name__ == "__main__":
    sys.exit(run_scenario("hidden run", body))
