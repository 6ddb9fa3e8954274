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

from harness import (BTN_CASUALE, BTN_GENERAZIONE, Desktop, Scenario, TestFailure, start_main,
                     tool)

GENERATIONS = 5


def main():
    if len(sys.argv) != 4:
        sys.exit(f"usage: {sys.argv[0]} ORVANTO_BINARY EXPECTED_BOARD_TOOL OUTPUT.png")
    binary, tool_path, output = sys.argv[1:]
    sc = Scenario("screenshot")

    def body():
        with Desktop(binary, "screenshot", wm="openbox") as d:  # the committed picture
            w = start_main(d, tool_path)
            boards = w.engine.boards(60, 60, w.seed, 0, GENERATIONS)
            sc.step("Casuale, then Generazione a few times")
            w.click(BTN_CASUALE)
            w.wait_picture(boards[0], "Casuale")
            for g in range(1, GENERATIONS + 1):
                w.click(BTN_GENERAZIONE)
                w.wait_picture(boards[g], f"generation {g}")
            d.input.park_mouse()
            shot = w.wait_picture(boards[GENERATIONS], "before the screenshot")
            left, top, width, height = d.windows.frame_rect(w.wid)
            if left < 0 or top < 0 or left + width > shot.width or top + height > shot.height:
                raise TestFailure(f"the window {left},{top} {width}x{height} is off the screen")
            ppm = (f"P6\n{width} {height}\n255\n".encode() + shot.crop(left, top, width, height))
            # No dates or other text chunks: the same window gives the same file.
            subprocess.run([tool("convert"), "ppm:-", "-strip", "-define",
                            "png:exclude-chunks=date,time", f"png:{output}"], input=ppm,
                           check=True, timeout=60)
            sc.step(f"{os.path.abspath(output)}: {width} x {height}")

    return sc.main(body)


if __name__ == "__main__":
    sys.exit(main())
