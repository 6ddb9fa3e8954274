#!/usr/bin/env python3
"""What reaches the screen, pixel for pixel, however the program finds and sends the changes:
the title picture at start-up, single steps of a young 874 x 607 soup at one pixel per cell, a
1 ms run stopped with Arresto, the window resized during a run, another window moved over the
picture and away. On one display path, named on the command line: an X server with MIT-SHM (the
picture goes through shared memory) or without it (as a remote display is), on screens of 24,
16 and 30 bits (10 a channel: the program makes the screen's pixels itself), and across a
100 Mbit/s link to a server without it (as a display across a network is), where the screen
must stop changing soon after Arresto. A run is also iconified and covered whole, and must show
its own picture when it comes back. The shared-memory segments the program makes are counted
with `ipcs -m`: one for the picture at most, let go at every new picture size and at the
close."""

import subprocess
import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, BTN_GENERAZIONE, TRACE_PICTURE,
                     TXT_HEIGHT, TXT_TIMER, TXT_WIDTH, poll_until, require, run_scenario,
                     wait_splash_drawn)

STEPS = 4            # single steps of the young soup, each compared in full
RUN_SECONDS = 0.8    # of a 1 ms run
MAX_GENERATIONS = 20000  # searched for the picture a stopped run left
RESIZES = [(880, 450), (880, 672), (880, 450), (880, 600)]  # client sizes during a run


def segments(pid):
    """Ids of the shared-memory segments that process `pid` made and that still exist."""
    out = subprocess.run(["ipcs", "-m", "-p"], capture_output=True, text=True, timeout=10,
                         check=True).stdout
    ids = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[0].isdigit() and fields[2] == str(pid):
            ids.append(int(fields[0]))
    return ids


def stopped_generation(w, columns, rows, what):
    """The generation a stopped run left on screen, read off the picture and found by the
    engine; then every pixel is compared with it. Returns the generation."""
    generation = w.stopped_generation(columns, rows, MAX_GENERATIONS, what, timeout=15)
    w.wait_picture(w.engine.board(columns, rows, w.seed, generation), f"{what}, generation "
                   f"{generation}", timeout=5)
    return generation


# How the picture reaches the screen: (label, Xvfb options, screen depth, the rate in bytes a
# second of a link between program and server).
NO_SHM = ("-extension", "MIT-SHM")
DISPLAYS = {
    "shm": ("with MIT-SHM", (), 24, None),
    "noshm": ("without MIT-SHM", NO_SHM, 24, None),
    "depth16": ("on a 16-bit screen", (), 16, None),
    "depth16-noshm": ("on a 16-bit screen without MIT-SHM", NO_SHM, 16, None),
    "depth30": ("on a 30-bit screen", (), 30, None),
    "depth30-noshm": ("on a 30-bit screen without MIT-SHM", NO_SHM, 30, None),
    "link": ("across a 100 Mbit/s link", NO_SHM, 24, 100e6 / 8),
}
# After Arresto across the link, the screen may go on changing for what was still in flight:
# here 0.05 s, as on a local display (the screenshots' own pace); with nothing to bound the
# frames in flight it was half a second, the socket buffers' worth.
LINK_STOP_SECONDS = 0.4


def start_with_title(sc, w, label, depth):
    """Starts the program; the title picture must show as exactly as the screen's depth holds.
    Returns once the title has gone."""
    sc.step(f"{label}: start-up, the title picture")
    # What the picture control did, and which clicks the program took, go to its stderr, kept
    # with the work folder on a failure.
    w.start(extra_env=TRACE_PICTURE, wait_title_gone=False)
    picture = w.splash.picture(depth)
    picture.background = w.background
    wait_splash_drawn(w.d, w.splash.wait_shown(), picture)
    w.splash.wait_gone(15, "start")


def last_change_after(w, click, quiet=1.5):
    """Seconds from the monotonic time `click` to the last change of a strip of the picture,
    watched until it has stayed the same for `quiet` seconds."""
    left, top, width, _ = w.picture_area()
    strip = (left, top + 200, width, 40)
    last, changed = w.grab(strip).data, time.monotonic()
    while time.monotonic() - changed < quiet:
        now = w.grab(strip).data
        if now != last:
            last, changed = now, time.monotonic()
    return changed - click


def hidden_during_run(sc, w, label):
    """A 1 ms run of the board shown, iconified for a while and then entirely covered by another
    window: nothing is to be seen meanwhile, and once shown again the picture must be the run's
    own, every pixel, and step on from there."""
    sc.step(f"{label}: a 1 ms run iconified, then entirely covered, then stopped")
    w.click(BTN_AVVIO)
    w.iconify()
    time.sleep(0.5)
    w.restore()
    with w.covered():
        time.sleep(0.5)
    time.sleep(0.3)
    w.click(BTN_ARRESTO)
    columns, rows = 874, 607
    generation = stopped_generation(w, columns, rows, "after the run was hidden")
    w.click(BTN_GENERAZIONE)
    w.wait_picture(w.engine.board(columns, rows, w.seed, generation + 1),
                   f"Generazione after the hidden run, generation {generation + 1}")


def body(sc, w):
    require("ipcs", "xlogo")
    label, xvfb_args, depth, _ = DISPLAYS[sc.variant]
    link = w.d.link
    shared = not xvfb_args
    start_with_title(sc, w, label, depth)
    pid = w.d.program.proc.pid
    before = set(segments(pid))  # the toolkit's own, if any

    sc.step(f"{label}: Casuale 874 x 607, then {STEPS} single steps, every pixel compared")
    w.set_field(TXT_WIDTH, "874")
    w.set_field(TXT_HEIGHT, "607")
    boards = w.engine.boards(874, 607, w.seed, 0, STEPS)
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale 874 x 607")
    for g in range(1, STEPS + 1):
        w.click(BTN_GENERAZIONE)
        w.wait_picture(boards[g], f"Generazione {g}")
    ours = set(segments(pid)) - before
    if shared:
        sc.ok(len(ours) == 1, f"{len(ours)} shared-memory segments for one picture: {ours}")
    else:
        sc.ok(not ours, f"shared-memory segments on a display without MIT-SHM: {ours}")

    sc.step(f"{label}: a 1 ms run stopped with Arresto")
    w.set_field(TXT_TIMER, "1")
    w.click(BTN_AVVIO)
    time.sleep(RUN_SECONDS)
    stop = w.timed_click(BTN_ARRESTO)["mono"][0]
    if link:
        lag = last_change_after(w, stop)
        sc.step(f"  the screen stopped changing {lag:.2f} s after Arresto")
        sc.ok(lag <= LINK_STOP_SECONDS, f"the screen went on changing {lag:.2f} s after "
              f"Arresto (at most {LINK_STOP_SECONDS} s)")
    g = stopped_generation(w, 874, 607, "after Arresto")
    sc.step(f"  stopped at generation {g}")
    sc.ok(g > STEPS, f"the run made no generation (picture shows generation {g})")

    sc.step(f"{label}: another window over the picture, then away")
    reference = w.picture_bytes()
    left, top, width, height = w.picture_area()
    with w.covered((left + 150, top + 100, 500, 400)):
        w.wait_change(reference, 10, "xlogo over the picture")
    w.wait_picture(w.engine.board(874, 607, w.seed, g), "after the window over it went")
    hidden_during_run(sc, w, label)

    sc.step(f"{label}: resizes during a 1 ms run of 437 x 303 (cells of 2 and 1 px)")
    w.set_field(TXT_WIDTH, "437")
    w.set_field(TXT_HEIGHT, "303")
    w.click(BTN_CASUALE)
    w.click(BTN_AVVIO)
    for width, height in RESIZES:
        w.resize(width, height)
        time.sleep(0.4)
        mine = set(segments(pid)) - before
        sc.ok(len(mine) <= (1 if shared else 0), f"{len(mine)} shared-memory segments "
              f"after a resize to {width} x {height} {label}: {mine}")
    w.click(BTN_ARRESTO)
    geometry = w.geometry()
    sc.ok((geometry["width"], geometry["height"]) == RESIZES[-1],
          f"client area {geometry['width']} x {geometry['height']}, expected {RESIZES[-1]}")
    g = stopped_generation(w, 437, 303, "after resizing during a run")
    sc.step(f"  stopped at generation {g}")

    sc.step(f"{label}: closing lets go of every segment")
    w.close()
    # Marked for removal, a segment goes once the server too has let go of it, which it does
    # when it notices the program's connection closed: on a busy machine a moment after the
    # program ended.
    left_over = []

    def all_gone():
        left_over[:] = segments(pid)
        return not left_over

    poll_until(all_gone, 10, failure=lambda: f"shared-memory segments left 10 s after the "
               f"close: {left_over}")


def display_paths(options):
    """The desktops of the display paths asked for on the command line (default: all)."""
    return {kind: dict(xvfb_args=DISPLAYS[kind][1], depth=DISPLAYS[kind][2],
                       link_rate=DISPLAYS[kind][3])
            for kind in options.path or DISPLAYS}


if __name__ == "__main__":
    sys.exit(run_scenario("display", body, variants=display_paths, start=False,
                          options=lambda parser: parser.add_argument(
                              "--path", choices=DISPLAYS, action="append",
                              help="a display path to try (again for more; default: all)")))
