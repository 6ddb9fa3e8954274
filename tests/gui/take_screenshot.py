#!/usr/bin/env python3
"""Takes the program's screenshot for the README and the AppStream metadata from the real
window: a 60 x 60 board (the default fields) a few generations after a random fill, on a private
X server with openbox, cut out with the window's frame and saved as PNG.

    python3 tests/gui/take_screenshot.py BUILD/orvanto BUILD/tests/expected_board docs/orvanto.png

The picture is checked against the engine before it is saved, so it always shows the board the
program computes."""

import os
import subprocess
import sys

from harness import BTN_CASUALE, BTN_GENERAZIONE, FIRST_BOARD, TestFailure, run_scenario, tool

GENERATIONS = 5


def body(sc, w):
    output = sc.options.output
    boards = w.engine.boards(*FIRST_BOARD, w.seed, 0, GENERATIONS)
    sc.step("Casuale, then Generazione a few times")
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale")
    for g in range(1, GENERATIONS + 1):
        w.click(BTN_GENERAZIONE)
        w.wait_picture(boards[g], f"generation {g}")
    shot = w.wait_picture(boards[GENERATIONS], "before the screenshot")
    left, top, width, height = w.frame_rect()
    if left < 0 or top < 0 or left + width > shot.width or top + height > shot.height:
        raise TestFailure(f"the window {left},{top} {width}x{height} is off the screen")
    ppm = (f"P6\n{width} {height}\n255\n".encode() + shot.crop(left, top, width, height))
    # No dates or other text chunks: the same window gives the same file.
    subprocess.run([tool("convert"), "ppm:-", "-strip", "-define",
                    "png:exclude-chunks=date,time", f"png:{output}"], input=ppm, check=True,
                   timeout=60)
    sc.step(f"{os.path.abspath(output)}: {width} x {height}")


if __name__ == "__main__":
    sys.exit(run_scenario(
        "screenshot", body,
        options=lambda parser: parser.add_argument("output", metavar="OUTPUT.png"),
        variants=lambda options: {None: dict(wm="openbox")}))  # the committed picture
