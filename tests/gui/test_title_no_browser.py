#!/usr/bin/env python3
""""Informazioni" with no web browser on the desktop, and while the start-up title is still up:
the title window's period is not restarted, nothing reports the missing browser, the
keyboard stays with the main window, and the program goes on working. Under the window manager
chosen by --wm (or ORVANTO_WM)."""

import sys
import time

from harness import (BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI, FIRST_BOARD,
                     HIDDEN_AFTER_CLICK, MAIN_TITLE, SPLASH_TITLE, WindowWatcher, run_scenario)

SPLASH = SPLASH_TITLE
EARLY_CLICK = 1.5  # seconds after start, while the start-up title is up


def body(sc, w):
    # Hidden after that click right after the program's pause, not a whole period later: the
    # start-up period goes on (and timers fire late under load, never early).
    early_hide = (sc.facts.title_pause - 0.1, sc.facts.title_pause + 0.8)
    w.launch()  # the desktop knows no https handler
    with WindowWatcher(w.d) as watch:
        sc.step(f"Informazioni {EARLY_CLICK} s after start, the start-up title up")
        w.wait_shown()
        start = w.shown_at
        appeared = watch.shown(SPLASH, start - 1, 5)
        sc.ok(appeared is not None, "no title window at start")
        while time.monotonic() < start + EARLY_CLICK:  # a moment, not a picture
            time.sleep(0.01)
        click = w.timed_click(BTN_INFORMAZIONI)
        gone = watch.hidden(SPLASH, appeared, 0)
        sc.ok(gone is None or gone > click["mono"][0],
              "the start-up title went away before the click")
        hidden = watch.hidden(SPLASH, click["mono"][0], 10)
        sc.ok(hidden is not None, "the title window is still up 10 s after the click")
        after = (hidden - click["mono"][1], hidden - click["mono"][0])
        sc.step(f"  clicked {click['mono'][0] - start:.2f} s after start; title hidden "
                f"{after[0]:.2f}..{after[1]:.2f} s after the click, "
                f"{hidden - start:.2f} s after start")
        sc.ok(after[1] >= early_hide[0] and after[0] <= early_hide[1],
              f"title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click, "
              f"expected {early_hide[0]:.1f}..{early_hide[1]:.1f} (the start-up period goes "
              "on, ending right after the pause)")
        taken = watch.focus_taken(SPLASH, MAIN_TITLE, start - 1, hidden)
        sc.ok(taken is None, f"start-up and Informazioni: {taken}")

        sc.step("the program still responds: Casuale")
        w.read_background()
        w.click(BTN_CASUALE)
        w.wait_picture(w.engine.board(*FIRST_BOARD, w.seed), "Casuale after Informazioni")

        sc.step("Informazioni with the title gone: shown for its period, nothing else")
        click = w.timed_click(BTN_INFORMAZIONI)
        shown = watch.shown(SPLASH, click["mono"][0], 3)
        sc.ok(shown is not None, "Informazioni did not show the title window")
        hidden = watch.hidden(SPLASH, shown, 10)
        sc.ok(hidden is not None, "the title window is still up 10 s after the click")
        after = (hidden - click["mono"][1], hidden - click["mono"][0])
        sc.step(f"  title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click")
        sc.ok(after[1] >= HIDDEN_AFTER_CLICK[0] and after[0] <= HIDDEN_AFTER_CLICK[1],
              f"title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click, "
              f"expected {HIDDEN_AFTER_CLICK[0]:.1f}..{HIDDEN_AFTER_CLICK[1]:.1f}")
        taken = watch.focus_taken(SPLASH, MAIN_TITLE, click["mono"][0], hidden)
        sc.ok(taken is None, f"Informazioni: {taken}")
        w.click(BTN_GENERAZIONE)
        w.wait_picture(w.engine.board(*FIRST_BOARD, w.seed, 1), "Generazione after Informazioni")
        extra = watch.all_names() - {MAIN_TITLE, SPLASH}
        sc.ok(not extra, f"windows other than the main and title windows: {extra}")

    w.close()


if __name__ == "__main__":
    sys.exit(run_scenario("title window, no browser", body, start=False))
