#!/usr/bin/env python3
"""The board size typed into Larghezza and Altezza: every number syntax the fields accept and
their defaults, a board too small to paint, a width changed after the fill, and a board too
large for memory (the error report, then work goes on with the old board)."""

import sys

from harness import (BTN_CASUALE, BTN_GENERAZIONE, ERROR_NAME_RE, ERROR_TITLE, TXT_HEIGHT,
                     TXT_WIDTH, run_scenario)

# (Larghezza, Altezza, columns, rows): what the fields hold and the board "Casuale" must make.
SIZE_CASES = [
    ("$10", "%101", 16, 5),          # hex and binary prefixes
    ("abc", "xyz", 20, 10),          # letters: the defaults
    ("", "", 20, 10),                # empty: the defaults
    ("0", "-3", 1, 1),               # below the minimum: 1
    ("  7", "&17", 7, 15),           # leading blanks; octal
    ("7 ", "0x1F", 20, 31),          # something after the digits: the default; 0x hex
    ("+9", "X1c", 9, 28),            # plus sign; X hex
    ("99999999999", "%", 20, 10),    # out of 32-bit range; a prefix without digits
    ("1000", "20", 1000, 20),        # 1000 columns: no pixel per cell, nothing to see
    ("-0x2", "12", 1, 12),           # negative hex: the minimum
]


def body(sc, w):
    for width_text, height_text, columns, rows in SIZE_CASES:
        sc.step(f"Larghezza {width_text!r}, Altezza {height_text!r}: {columns} x {rows}")
        w.set_field(TXT_WIDTH, width_text)
        w.set_field(TXT_HEIGHT, height_text)
        w.click(BTN_CASUALE)
        board = w.engine.board(columns, rows, w.seed)
        area = w.picture_area()
        if min(area[2] // columns, area[3] // rows) == 0:
            # Nothing can be painted; the program must still take a step.
            w.wait_picture(None, f"Casuale {columns} x {rows}")
            w.click(BTN_GENERAZIONE)
            w.stays(w.picture_bytes(), 0.5, "Generazione on a board of 0 px cells")
        else:
            w.wait_picture(board, f"Casuale {columns} x {rows}")

    sc.step("a new width, then Generazione: the old board steps at its old size")
    w.set_field(TXT_WIDTH, "30")
    w.set_field(TXT_HEIGHT, "20")
    w.click(BTN_CASUALE)
    boards = w.engine.boards(30, 20, w.seed, 0, 3)
    w.wait_picture(boards[0], "Casuale 30 x 20")
    w.set_field(TXT_WIDTH, "45")
    w.click(BTN_GENERAZIONE)
    w.wait_picture(boards[1], "Generazione after the width changed")

    sc.step("100000 x 100000: the error report, Return = Continua, the old board stays")
    w.set_field(TXT_WIDTH, "100000")
    w.set_field(TXT_HEIGHT, "100000")
    before_shot = w.screenshot()
    w.click(BTN_CASUALE)
    dialog = w.wait_error_report()
    title = w.d.windows.window_name(dialog)
    sc.ok(title == ERROR_TITLE, f"error report titled {title!r}, expected {ERROR_TITLE!r}")
    # Modal: a click on the main window does nothing while the report is open.
    covered = w.d.windows.frame_rect(dialog)
    still = w.picture_bytes(exclude=covered)
    sc.ok(still == w.picture_bytes(before_shot, exclude=covered),
          "the picture around the error report changed when it opened")
    w.click(BTN_GENERAZIONE)
    w.stays(still, 0.5, "Generazione while the error report is open", exclude=covered)
    sc.ok(w.d.windows.find_windows(ERROR_NAME_RE) == [dialog], "the error report went away")
    w.answer_continua(dialog, boards[1], boards[2])

    sc.step("closing the window")
    w.close()


if __name__ == "__main__":
    sys.exit(run_scenario("board size", body))
