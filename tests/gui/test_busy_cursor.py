#!/usr/bin/env python3
"""Long work shows: the busy cursor over the main window while a big board is filled or stepped,
the normal one again afterwards, also when the fill fails; no busy cursor for a small board.
The cursor is read from the X server (XFIXES), as a person sees it under the pointer: every
change is observed as the server announces it, so that one shown for a few milliseconds on a
busy machine is not missed."""

import sys

from harness import (BTN_CASUALE, BTN_GENERAZIONE, BUSY_NAMES, ERROR_NAME_RE, TXT_HEIGHT,
                     TXT_WIDTH, XC_WATCH, CursorProbe, CursorWatcher, TestFailure, run_scenario)

BIG = 4000  # 16 million cells: above the size that shows the busy cursor


def body(sc, w):
    d = w.d
    with CursorProbe(d.server.display) as probe:
        g = w.geometry()
        left, top, width, height = BTN_CASUALE
        over_button = (g["x"] + left + width // 2, g["y"] + top + height // 2)
        watch = probe.font_cursor(XC_WATCH, at=over_button)  # every frame of it
        normal = probe.steady()

    def is_busy(cursor):
        """The toolkit's busy cursor: the theme's, named, or the core font's watch."""
        return cursor != normal and (cursor.name in BUSY_NAMES or cursor in watch)

    sc.ok(not is_busy(normal), f"the main window already shows a busy cursor {normal}")
    # One watcher for the whole scenario: it keeps the picture of every cursor it read, so that
    # a busy cursor gone too soon to be read during a short step is still known from the
    # longer fill. The mouse stays over the window: the cursor it shows there is what counts.
    with CursorWatcher(d.server.display) as watcher, w.mouse_stays():
        watched(sc, w, watcher, is_busy, normal, over_button)

    sc.step("closing the window")
    w.close()


def watched(sc, w, watcher, is_busy, normal, over_button):
    """The fills and the step, each judged by the cursors `watcher` saw meanwhile."""

    def work(what, action, wait_for=None, expect_busy=True):
        """Runs `action`; returns the cursors shown in order, once the busy cursor has come and
        gone (or, for `expect_busy` False, once `wait_for` has returned)."""
        since = watcher.mark()
        action()
        if wait_for:
            wait_for()
        if expect_busy:
            seen = watcher.wait_through(is_busy, normal, since, timeout=60)
            if seen is None:
                raise TestFailure(f"{what}: within 60 s, no busy cursor followed by the normal "
                                  f"one (seen: {watcher.cursors(since)})")
            return seen
        watcher.settle()
        return watcher.cursors(since)

    sc.step(f"Casuale {BIG} x {BIG}: the busy cursor during the fill, then the normal one")
    w.set_field(TXT_WIDTH, str(BIG))
    w.set_field(TXT_HEIGHT, str(BIG))
    work(f"Casuale {BIG} x {BIG}", lambda: w.click(BTN_CASUALE))

    sc.step("Generazione on it: the busy cursor during the step")
    work(f"Generazione on {BIG} x {BIG}", lambda: w.click(BTN_GENERAZIONE))

    sc.step("100000 x 100000: the fill fails, the error report, the normal cursor after")
    w.set_field(TXT_WIDTH, "100000")
    w.set_field(TXT_HEIGHT, "100000")

    def answer_report():
        dialog = w.wait_error_report()
        w.d.input.key(dialog, "Return")
        sc.ok(w.d.windows.wait_no_window(ERROR_NAME_RE, 10) is not None,
              "the error report is still open 10 s after Return")
        w.d.input.xdotool("mousemove", *over_button)

    # The refusal comes before any allocation, too fast to see the busy cursor: what counts is
    # that it did not stay.
    seen = work("Casuale 100000 x 100000", lambda: w.click(BTN_CASUALE), answer_report,
                expect_busy=False)
    sc.ok(seen[-1] == normal, f"after the refused fill the cursor over the window is "
          f"{seen[-1]}, not the normal one {normal}")

    sc.step("Casuale 60 x 60: no busy cursor for a small board")
    w.set_field(TXT_WIDTH, "60")
    w.set_field(TXT_HEIGHT, "60")
    board = w.engine.board(60, 60, w.seed)
    # A busy cursor would have been set before the picture was sent: once the picture shows,
    # the server has announced it.
    seen = work("Casuale 60 x 60", lambda: w.click(BTN_CASUALE),
                lambda: w.wait_picture(board, "Casuale 60 x 60"), expect_busy=False)
    # A cursor without a name, gone before it could be read and never read at another showing,
    # may have been the busy one: it counts as one.
    sc.ok(not any(is_busy(c) or not (c.read or c.name) for c in seen),
          f"a busy cursor for a 60 x 60 board ({seen})")


if __name__ == "__main__":
    sys.exit(run_scenario("busy cursor", body))
