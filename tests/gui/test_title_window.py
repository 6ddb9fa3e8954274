#!/usr/bin/env python3
"""The title window at start-up and on "Informazioni", with a fake default browser: how it looks
and where, when it goes away, the web page handed to the browser after the 2 s pause, and that
pause seen from a 1 ms run."""

import os
import sys
import time

from guitest import (BTN_AVVIO, BTN_CASUALE, BTN_INFORMAZIONI, MAIN_TITLE, TXT_TIMER, Desktop,
                     MainWindow, Engine, Scenario, SplashPicture, TestFailure, WindowWatcher,
                     args, check_exit_and_sanitizers, repo_root, send_wm_delete,
                     wait_splash_drawn, SPLASH_NAME_RE)

SPLASH = "frmSplash"
SPLASH_SIZE = (639, 478)
URL = "https://www.orvanto.example/marvolt.p?cid=PagStatic&pid=Orvanto&lid=IT"
BLOCK = 2.0  # seconds "Informazioni" holds the program before opening the page

# Tolerances for when the title window goes (seconds): timers fire late under load, never
# early; polling adds ~40 ms.
STARTUP_HIDE = (2.4, 4.5)      # after the windows appeared
AFTER_CLICK_HIDE = (2.6, 4.2)  # after "Informazioni" with the title window already gone


def check_title_window(d, sc, main_wid, picture):
    """Visible title window: size, centred, borderless, kept above the main window, out of the
    taskbar, drawing its picture and label. Returns its window id."""
    wid = d.wait_window(SPLASH_NAME_RE, 5)
    g = d.geometry(wid)
    sc.ok((g["width"], g["height"]) == SPLASH_SIZE,
          f"title window {g['width']} x {g['height']}, expected {SPLASH_SIZE}")
    cx, cy = g["x"] + g["width"] / 2, g["y"] + g["height"] / 2
    sc.ok(abs(cx - d.SCREEN_W / 2) <= 1 and abs(cy - d.SCREEN_H / 2) <= 1,
          f"title window centred at ({cx}, {cy}), screen centre "
          f"({d.SCREEN_W / 2}, {d.SCREEN_H / 2})")
    extents = d.xprop(wid, "_NET_FRAME_EXTENTS")
    sc.ok(extents.endswith("= 0, 0, 0, 0"), f"title window has a frame: {extents}")
    sc.ok(d.frame_rect(wid) == (g["x"], g["y"], g["width"], g["height"]),
          "title window's frame is larger than its client area")
    state = d.xprop(wid, "_NET_WM_STATE")
    sc.ok("_NET_WM_STATE_ABOVE" in state, f"title window not kept above: {state}")
    sc.ok("_NET_WM_STATE_SKIP_TASKBAR" in state, f"title window in the taskbar: {state}")
    stack = d.stacking()
    sc.ok(wid in stack and main_wid in stack and stack.index(wid) > stack.index(main_wid),
          "title window is not above the main window")
    wait_splash_drawn(d, wid, picture)
    return wid


def main():
    binary, tool_path = args()
    sc = Scenario("title window")

    def body():
        with Desktop(binary, "title") as d:
            browser_log = d.install_fake_browser()
            engine, seed = Engine(tool_path), d.fake_seed()
            picture = SplashPicture(os.path.join(repo_root(), "resources", "splash.png"))
            d.start_program()
            w = MainWindow(d, engine, seed)
            with WindowWatcher(d) as watch:
                sc.step("start-up: the title window over the main window")
                w.wait_shown()
                # The program shows both windows at once; the first sight of either is the
                # start (the window manager maps them a little after the program asked).
                start = min(t for t in (watch.shown(MAIN_TITLE, 0, 5), watch.shown(SPLASH, 0, 5))
                            if t is not None)
                d.park_mouse()
                # The background: just inside the main window's client area (not under the
                # title window, which is centred and smaller).
                picture.background = w.read_background()
                sc.ok(d.window_name(w.wid) == MAIN_TITLE, "main window title")
                check_title_window(d, sc, w.wid, picture)
                appeared = watch.shown(SPLASH, start - 1, 5)
                sc.ok(appeared is not None, "the watcher never saw the title window")
                hidden = watch.hidden(SPLASH, appeared, 10)
                sc.ok(hidden is not None, "the title window is still up 10 s after start")
                sc.step(f"  title window hidden {hidden - start:.2f} s after the windows appeared")
                sc.ok(STARTUP_HIDE[0] <= hidden - start <= STARTUP_HIDE[1],
                      f"title window hidden {hidden - start:.2f} s after start, expected "
                      f"{STARTUP_HIDE[0]}..{STARTUP_HIDE[1]}")

                sc.step("Informazioni: the title again, the page after 2 s, hidden 3 s later")
                click = d.timed_click(w.wid, BTN_INFORMAZIONI)
                shown = watch.shown(SPLASH, click["mono"][0], 3)
                sc.ok(shown is not None, "Informazioni did not show the title window")
                check_title_window(d, sc, w.wid, picture)  # drawn during the pause
                hidden = watch.hidden(SPLASH, shown, 10)
                sc.ok(hidden is not None, "the title window is still up 10 s after Informazioni")
                after = (hidden - click["mono"][1], hidden - click["mono"][0])
                sc.step(f"  title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click")
                sc.ok(after[1] >= AFTER_CLICK_HIDE[0] and after[0] <= AFTER_CLICK_HIDE[1],
                      f"title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click, "
                      f"expected {AFTER_CLICK_HIDE[0]}..{AFTER_CLICK_HIDE[1]}")
                calls = wait_browser_calls(d, browser_log, 1)
                delay = (calls[0][0] - click["wall"][1], calls[0][0] - click["wall"][0])
                sc.step(f"  browser called {delay[0]:.3f}..{delay[1]:.3f} s after the click")
                sc.ok(calls[0][1:] == (1, URL), f"browser got {calls[0][1:]}, expected (1, {URL})")
                sc.ok(delay[1] >= BLOCK, f"browser called {delay[1]:.3f} s after the click, "
                      f"before the {BLOCK} s pause was over")

                sc.step("Informazioni during a 1 ms run: the run pauses ~2 s, then goes on")
                sc.ok(engine.first_still(60, 60, seed, 20000) is None,
                      "the 60 x 60 board stops changing within 20000 generations: choose "
                      "another size for this check")
                w.click(BTN_CASUALE)
                w.wait_picture(engine.board(60, 60, seed), "Casuale")
                w.set_field(TXT_TIMER, "1")
                w.click(BTN_AVVIO)
                w.wait_change(w.picture_bytes(), 10, "1 ms run")
                click = d.timed_click(w.wid, BTN_INFORMAZIONI)
                wid = d.wait_window(SPLASH_NAME_RE, 3)
                covered = d.frame_rect(wid)  # the title window hides part of the board
                # Half a second after the click the program is inside its pause, which ends no
                # sooner than BLOCK s after the click began: screenshots finished by then show
                # the board as it was when the pause began.
                while time.monotonic() < click["mono"][1] + 0.5:
                    time.sleep(0.02)
                frozen = w.picture_bytes(exclude=covered)
                shots = 1
                while True:
                    now = w.picture_bytes(exclude=covered)
                    if time.monotonic() >= click["mono"][0] + BLOCK:
                        break
                    if now != frozen:
                        raise TestFailure("the board changed during the pause of Informazioni")
                    shots += 1
                sc.step(f"  board unchanged in {shots} screenshots during the pause")
                calls = wait_browser_calls(d, browser_log, 2)
                sc.ok(calls[1][1:] == (1, URL), f"browser got {calls[1][1:]}")
                sc.ok(calls[1][0] - click["wall"][0] >= BLOCK,
                      "browser called before the pause was over")
                w.wait_change(frozen, 5, "the run after the pause of Informazioni", exclude=covered)
                sc.ok(set(watch.all_names()) <= {MAIN_TITLE, SPLASH},
                      f"unexpected windows: {watch.all_names() - {MAIN_TITLE, SPLASH}}")

            sc.step("closing the main window during the run")
            send_wm_delete(d.display, w.wid)
            check_exit_and_sanitizers(d, sc)
            sc.ok(len(d.browser_calls(browser_log)) == 2, "the browser was called again")

    return sc.main(body)


def wait_browser_calls(d, browser_log, count, timeout=8):
    deadline = time.monotonic() + timeout
    while True:
        calls = d.browser_calls(browser_log)
        if len(calls) >= count:
            if len(calls) > count:
                raise TestFailure(f"the browser was called {len(calls)} times, expected {count}")
            return calls
        if time.monotonic() > deadline:
            raise TestFailure(f"the browser was called {len(calls)} times within {timeout} s, "
                              f"expected {count}")
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main())
