#!/usr/bin/env python3
"""The picture keeps its place after the window was made narrower than its margins. The picture
sits 4 px from the left and 2 px from the right edge, anchored to both: a window narrower than
those 6 px leaves it no width at all. Widened again, the picture must be back at 4 px from the
left, with the board fitted to its full width. (Found by the stress run: after a width of 1 px
the board was painted 5 px too far left, its first column cut.)"""

import sys
import time

from harness import BTN_CASUALE, BTN_GENERAZIONE, TXT_HEIGHT, TXT_WIDTH, poll_until, run_scenario

COLUMNS, ROWS = 3, 17  # cells of 35 px in the first window size: a shift shows at once


def body(sc, w):
    g = w.geometry()
    size = (g["width"], g["height"])
    boards = w.engine.boards(COLUMNS, ROWS, w.seed, 0, 2)
    w.set_field(TXT_WIDTH, str(COLUMNS))
    w.set_field(TXT_HEIGHT, str(ROWS))
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale")
    for generation, narrow in ((1, 5), (2, 1)):
        sc.step(f"{narrow} px wide, back to {size[0]} x {size[1]}, Generazione")
        for width in (narrow, size[0]):
            w.resize(width, size[1])
            wait_width(w, width)
            time.sleep(0.5)  # the program lays itself out again when idle
        w.click(BTN_GENERAZIONE)
        w.wait_picture(boards[generation], f"generation {generation} after the window was "
                       f"{narrow} px wide", timeout=10)
    w.close()


def wait_width(w, width, timeout=10):
    poll_until(lambda: w.geometry()["width"] == width, timeout,
               failure=f"the window did not become {width} px wide")


if __name__ == "__main__":
    sys.exit(run_scenario("narrow window", body))
