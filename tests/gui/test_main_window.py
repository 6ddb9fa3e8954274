#!/usr/bin/env python3
"""The main window from start to close: layout, the first fill, a step, runs started and stopped
in every way, an interval that produces nothing, and closing the window during a 1 ms run."""

import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, BTN_GENERAZIONE, CLIENT_H, CLIENT_W,
                     FIRST_BOARD, MAIN_LAYOUT, MAIN_TITLE, TXT_TIMER, run_scenario)

# Each label's caption and where the layout puts it.
LABELS = {MAIN_LAYOUT.value(n, "Caption"): MAIN_LAYOUT.rect(n)[:2]
          for n in MAIN_LAYOUT.components("Label")}
PICTURE_SIZE = tuple(MAIN_LAYOUT.rect("oImg")[2:])  # in the window's first size
RUN_BOUND = 400  # generations searched for the picture a stopped run left


def body(sc, w):
    d = w.d
    sc.step("start-up")
    title = w.title()
    sc.ok(title == MAIN_TITLE, f"title {title!r}, expected {MAIN_TITLE!r}")
    g = w.geometry()
    sc.ok((g["width"], g["height"]) == (CLIENT_W, CLIENT_H),
          f"client area {g['width']}x{g['height']}, expected {CLIENT_W}x{CLIENT_H}")
    # Centred: the client's centre is within the frame's size of the screen's.
    frame = w.frame_extents()
    dx = g["x"] + g["width"] / 2 - d.SCREEN_W / 2
    dy = g["y"] + g["height"] / 2 - d.SCREEN_H / 2
    sc.ok(abs(dx) <= max(frame[0], frame[1]) + 1 and abs(dy) <= max(frame[2], frame[3]) + 1,
          f"main window not centred: client centre off by ({dx}, {dy}), frame {frame}")

    # The labels' captions are drawn where the layout puts them: dark text pixels within each
    # label's first 30 x 13 pixels.
    shot = w.screenshot()
    for name, (lx, ly) in LABELS.items():
        sc.ok(shot.shows_text(g["x"] + lx, g["y"] + ly, 30, 13),
              f"no caption drawn for {name} at ({lx}, {ly})")

    sc.step("before the first fill the picture area is background; steps do nothing")
    w.wait_picture(None, "before the first fill", timeout=5)
    empty = w.picture_bytes()
    w.click(BTN_GENERAZIONE)
    w.set_field(TXT_TIMER, "20")
    w.click(BTN_AVVIO)
    w.stays(empty, 1.0, "Generazione / Avvio before the first fill")
    w.click(BTN_ARRESTO)

    columns, rows = FIRST_BOARD
    sc.step(f"Casuale with the fields as they start: {columns} x {rows}, the faked seed")
    boards = w.engine.boards(columns, rows, w.seed, 0, RUN_BOUND)
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], f"Casuale {columns} x {rows}")
    area = w.picture_area()
    sc.ok(tuple(area[2:]) == PICTURE_SIZE, f"picture area {area}, expected {PICTURE_SIZE}")

    sc.step("Generazione: exactly the next generation")
    w.click(BTN_GENERAZIONE)
    w.wait_picture(boards[1], "Generazione")

    sc.step("Avvio at 50 ms, then Arresto: the board k >= 1 generations on, stopped")
    w.set_field(TXT_TIMER, "50")
    before = w.picture_bytes()
    started = time.monotonic()
    w.click(BTN_AVVIO)
    w.wait_change(w.wait_change(before, 10, "Avvio 50 ms"), 10, "Avvio 50 ms, again")
    w.click(BTN_ARRESTO)
    elapsed = time.monotonic() - started
    later = {gen: b for gen, b in boards.items() if gen >= 1}
    g1 = w.settled_generation(later, "after Arresto")
    k = g1 - 1
    sc.step(f"  run made {k} generations in about {elapsed:.2f} s")
    sc.ok(k >= 1, "the run made no generation")
    # Ticks come no faster than the interval.
    sc.ok(k <= elapsed / 0.050 + 2, f"{k} generations in {elapsed:.2f} s at 50 ms")
    w.stays(w.picture_bytes(), 0.6, "after Arresto")

    sc.step("Generazione during a run stops it after one more step")
    w.click(BTN_AVVIO)
    w.wait_change(w.picture_bytes(), 10, "second run")
    w.click(BTN_GENERAZIONE)
    g2 = w.settled_generation({gen: b for gen, b in later.items() if gen > g1},
                              "after Generazione during a run")
    w.stays(w.picture_bytes(), 0.6, "after Generazione during a run")

    sc.step("Casuale during a run stops it and shows the seed's board again")
    w.click(BTN_AVVIO)
    w.wait_change(w.picture_bytes(), 10, "third run")
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale during a run")
    w.stays(w.picture_bytes(), 0.6, "after Casuale during a run")
    sc.step(f"  stopped at generations {g1} and {g2}")

    sc.step("Intervallo -5: Avvio makes no generation")
    w.set_field(TXT_TIMER, "-5")
    w.click(BTN_AVVIO)
    w.stays(w.picture_bytes(), 1.2, "Avvio with interval -5")
    w.click(BTN_GENERAZIONE)  # the program still responds
    w.wait_picture(boards[1], "Generazione after Avvio with interval -5")

    sc.step("closing the window during a 1 ms run ends the program with code 0")
    w.set_field(TXT_TIMER, "1")
    before = w.picture_bytes()
    w.click(BTN_AVVIO)
    w.wait_change(before, 10, "Avvio 1 ms")
    w.close()


if __name__ == "__main__":
    sys.exit(run_scenario("main window", body))
