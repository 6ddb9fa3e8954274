#!/usr/bin/env python3
"""Resizing the main window: the size limits hold, "Informazioni" keeps its distance from the
right edge, and the board is fitted to the picture's new size at the next paint."""

import sys

from harness import (BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI, CLIENT_W, MAX_CLIENT_W,
                     MIN_CLIENT_H, TXT_HEIGHT, TXT_WIDTH, poll_until, run_scenario)

MAX_WIDTH, MIN_HEIGHT = MAX_CLIENT_W, MIN_CLIENT_H
INFO_RIGHT_GAP = CLIENT_W - BTN_INFORMAZIONI[0]  # 116: the button's left edge from the right


def cases(largest_client_side):
    """(requested client size, size it must get, Larghezza, Altezza, command). None: fields as
    they are (or, for the command, no command: the picture is taller than the screen);
    "Generazione" steps the board already there. largest_client_side: the highest the program
    lets its window be (it has no height limit of its own)."""
    return [
        ((1000, 600), (MAX_WIDTH, 600), "60", "60", "Casuale"),   # wider than allowed
        ((MAX_WIDTH, 100), (MAX_WIDTH, MIN_HEIGHT), None, None, "Generazione"),  # too low
        ((860, 500), (860, 500), "97", "10", "Casuale"),          # the width decides the cells
        # As high as an X window can be, and wider: the frame must still fit (openbox lets a
        # window grow past the screen), and the controls follow the new width.
        ((4000, 32767), (MAX_WIDTH, largest_client_side), None, None, None),
        ((MAX_WIDTH, 500), (MAX_WIDTH, 500), None, None, "Generazione"),
        ((MAX_WIDTH, 672), (MAX_WIDTH, 672), "60", "60", "Generazione"),  # old board, old size
    ]


def wait_size(w, previous, timeout=10):
    """The client size once the window manager has handled the request (it differs from the
    previous size, or nothing changes any more)."""
    sizes = []

    def settled():
        g = w.geometry()
        sizes.append((g["width"], g["height"]))
        return len(sizes) > 1 and sizes[-1] == sizes[-2] != previous

    poll_until(settled, timeout, every=0.1)
    return sizes[-1]


def body(sc, w):
    resizes = cases(sc.facts.largest_client_side)
    g = w.geometry()
    shot = w.screenshot()
    bx, by, bw, bh = BTN_INFORMAZIONI
    button = shot.crop(g["x"] + bx, g["y"] + by, bw, bh)
    sc.ok(len(set(button[i:i + 3] for i in range(0, len(button), 3))) > 2,
          "nothing drawn where Informazioni should be")

    size = (g["width"], g["height"])
    board, state = None, None  # state: (columns, rows, generation)
    for request, expected, width_text, height_text, command in resizes:
        sc.step(f"resize to {request[0]} x {request[1]}, then {command}")
        w.resize(*request)
        size = wait_size(w, size)
        sc.ok(size == expected, f"client area {size[0]} x {size[1]} after asking for "
              f"{request[0]} x {request[1]}, expected {expected[0]} x {expected[1]}")

        # Informazioni: anchored to the top and right edges.
        g = w.geometry()
        poll_until(lambda: w.screenshot().crop(
            g["x"] + size[0] - INFO_RIGHT_GAP, g["y"] + by, bw, bh) == button, 5,
                   every=0.1, failure=f"Informazioni is not {INFO_RIGHT_GAP - bw} px "
                   f"from the right edge of a {size[0]} px wide window")

        if width_text is not None:
            w.set_field(TXT_WIDTH, width_text)
            w.set_field(TXT_HEIGHT, height_text)
        if command is None:
            continue
        if command == "Casuale":
            columns, rows = int(width_text), int(height_text)
            state = (columns, rows, 0)
            w.click(BTN_CASUALE)
        else:
            state = (state[0], state[1], state[2] + 1)
            w.click(BTN_GENERAZIONE)
        board = w.engine.board(state[0], state[1], w.seed, state[2])
        area = w.picture_area()
        cs = min(area[2] // state[0], area[3] // state[1])
        sc.step(f"  picture area {area[2]} x {area[3]}: {state[0]} x {state[1]} "
                f"at {cs} px, generation {state[2]}")
        w.wait_picture(board, f"{command} at {size[0]} x {size[1]}")

    w.close()


if __name__ == "__main__":
    sys.exit(run_scenario("resize", body))
