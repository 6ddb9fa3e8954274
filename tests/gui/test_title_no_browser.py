#!/usr/bin/env python3
""""Informazioni" with no web browser on the desktop, and while the start-up title is still up:
the title window's 3 s period is not restarted, nothing reports the missing browser, the
keyboard stays with the main window, and the program goes on working. Under the window manager
chosen by --wm (or ORVANTO_WM)."""

import sys
import time

from harness import (BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI, MAIN_TITLE, SPLASH_TITLE,
                     Desktop, Engine, MainWindow, Scenario, WindowWatcher, args)

SPLASH = SPLASH_TITLE
BLOCK = 2.0
EARLY_CLICK = 1.5              # seconds after start, while the start-up title is up
EARLY_HIDE = (1.9, 2.8)        # after that click: right after the pause, not 3 s later
AFTER_CLICK_HIDE = (2.6, 4.2)  # after a click with the title window gone


def main():
    binary, tool_path = args()
    sc = Scenario("title window, no browser")

    def body():
        with Desktop(binary, "nobrowser") as d:
            engine, seed = Engine(tool_path), d.program.fake_seed()
            d.program.start()  # the desktop knows no https handler
            w = MainWindow(d, engine, seed)
            with WindowWatcher(d) as watch:
                sc.step(f"Informazioni {EARLY_CLICK} s after start, the start-up title up")
                w.wait_shown()
                start = w.shown_at
                appeared = watch.shown(SPLASH, start - 1, 5)
                sc.ok(appeared is not None, "no title window at start")
                while time.monotonic() < start + EARLY_CLICK:  # a moment, not a picture
                    time.sleep(0.01)
                click = d.input.timed_click(w.wid, BTN_INFORMAZIONI)
                gone = watch.hidden(SPLASH, appeared, 0)
                sc.ok(gone is None or gone > click["mono"][0],
                      "the start-up title went away before the click")
                hidden = watch.hidden(SPLASH, click["mono"][0], 10)
                sc.ok(hidden is not None, "the title window is still up 10 s after the click")
                after = (hidden - click["mono"][1], hidden - click["mono"][0])
                sc.step(f"  clicked {click['mono'][0] - start:.2f} s after start; title hidden "
                        f"{after[0]:.2f}..{after[1]:.2f} s after the click, "
                        f"{hidden - start:.2f} s after start")
                sc.ok(after[1] >= EARLY_HIDE[0] and after[0] <= EARLY_HIDE[1],
                      f"title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click, "
                      f"expected {EARLY_HIDE[0]}..{EARLY_HIDE[1]} (the start-up period goes on, "
                      "ending right after the pause)")
                taken = watch.focus_taken(SPLASH, MAIN_TITLE, start - 1, hidden)
                sc.ok(taken is None, f"start-up and Informazioni: {taken}")

                sc.step("the program still responds: Casuale")
                d.input.park_mouse()
                w.read_background()
                w.click(BTN_CASUALE)
                w.wait_picture(engine.board(60, 60, seed), "Casuale after Informazioni")

                sc.step("Informazioni with the title gone: shown ~3 s, nothing else")
                click = d.input.timed_click(w.wid, BTN_INFORMAZIONI)
                shown = watch.shown(SPLASH, click["mono"][0], 3)
                sc.ok(shown is not None, "Informazioni did not show the title window")
                hidden = watch.hidden(SPLASH, shown, 10)
                sc.ok(hidden is not None, "the title window is still up 10 s after the click")
                after = (hidden - click["mono"][1], hidden - click["mono"][0])
                sc.step(f"  title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click")
                sc.ok(after[1] >= AFTER_CLICK_HIDE[0] and after[0] <= AFTER_CLICK_HIDE[1],
                      f"title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click, "
                      f"expected {AFTER_CLICK_HIDE[0]}..{AFTER_CLICK_HIDE[1]}")
                taken = watch.focus_taken(SPLASH, MAIN_TITLE, click["mono"][0], hidden)
                sc.ok(taken is None, f"Informazioni: {taken}")
                w.click(BTN_GENERAZIONE)
                w.wait_picture(engine.board(60, 60, seed, 1), "Generazione after Informazioni")
                extra = watch.all_names() - {MAIN_TITLE, SPLASH}
                sc.ok(not extra, f"windows other than the main and title windows: {extra}")

            w.close()

    return sc.main(body)


if __name__ == "__main__":
    sys.exit(main())
