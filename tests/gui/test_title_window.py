#!/usr/bin/env python3
"""The title window at start-up and on "Informazioni", with a fake default browser: how it looks
and where, its picture on screen during the pause before the page, the keyboard left to the
main window while it shows, when it goes away, the web page handed to the browser after the
pause, and that pause seen from a 1 ms run while the window manager is held up, as on a busy
machine. Under the window manager chosen by --wm (or
ORVANTO_WM)."""

import sys
import threading
import time

from harness import (BTN_AVVIO, BTN_CASUALE, BTN_INFORMAZIONI, HIDDEN_AFTER_CLICK, MAIN_LAYOUT,
                     MAIN_TITLE, SPLASH_LAYOUT, SPLASH_TITLE, TITLE_SECONDS, TRACE_PICTURE,
                     TXT_HEIGHT, TXT_TIMER, TXT_WIDTH, TestFailure, WindowWatcher,
                     describe_title_window, poll_until, run_scenario, wait_splash_drawn)

SPLASH = SPLASH_TITLE
SPLASH_SIZE = SPLASH_LAYOUT.client_size()
PAUSE_SHOT = 1.0  # seconds after the click at which the pause is looked at
WM_HELD_UP = 0.8  # seconds without a processor for the window manager, from a key press
TYPED_WIDTH, TYPED_HEIGHT = "45", "33"  # typed while the title window shows

# When the title window goes at start-up (seconds). Timers fire late under load, never early,
# and the program starts its timer after it was launched: no sooner than the period after the
# launch (less a little for two clocks read apart). Polling adds ~40 ms, and a loaded machine
# maps the windows late: no later than this after the first sight of either window.
STARTUP_HIDE_AFTER_LAUNCH = TITLE_SECONDS - 0.05
STARTUP_HIDE_AFTER_SIGHT = TITLE_SECONDS + 1.5


def check_title_window(sc, w, picture, wid=None):
    """Visible title window (`wid` if known): size, centred, borderless, kept above the main
    window, out of the taskbar, drawing its picture and label. Returns its window id. It is up
    for three seconds only: what the window manager says of it is read first, with as few
    commands as can be."""
    d = w.d
    wid = wid or w.splash.wait_shown()
    props = d.server.run(["xprop", "-id", str(wid), "_NET_WM_STATE", "_NET_FRAME_EXTENTS"],
                         check=False)
    stack = d.windows.stacking()
    outer = d.windows.outer_rect(wid)
    g = d.windows.geometry(wid)
    state, extents = (next((line for line in props.splitlines() if line.startswith(name)), "")
                      for name in ("_NET_WM_STATE", "_NET_FRAME_EXTENTS"))
    sc.ok("_NET_WM_STATE_ABOVE" in state, f"title window not kept above: {state}")
    sc.ok("_NET_WM_STATE_SKIP_TASKBAR" in state, f"title window in the taskbar: {state}")
    sc.ok(wid in stack and w.wid in stack and stack.index(wid) > stack.index(w.wid),
          "title window is not above the main window")
    sc.ok((g["width"], g["height"]) == SPLASH_SIZE,
          f"title window {g['width']} x {g['height']}, expected {SPLASH_SIZE}")
    cx, cy = g["x"] + g["width"] / 2, g["y"] + g["height"] / 2
    sc.ok(abs(cx - d.SCREEN_W / 2) <= 1 and abs(cy - d.SCREEN_H / 2) <= 1,
          f"title window centred at ({cx}, {cy}), screen centre "
          f"({d.SCREEN_W / 2}, {d.SCREEN_H / 2})")
    # No frame: none announced (metacity announces none for a window it does not frame) and
    # none around it on the root window.
    sc.ok(extents.endswith("= 0, 0, 0, 0") or "not found" in extents,
          f"title window has a frame: {extents}")
    client = (g["x"], g["y"], g["width"], g["height"])
    sc.ok(outer == client, f"title window's frame {outer} is larger than its client area {client}")
    wait_splash_drawn(d, wid, picture, geometry=g)
    return wid


def body(sc, w):
    d = w.d
    url, pause = sc.facts.page_address, sc.facts.title_pause
    d.browser.install()
    picture = w.splash.picture()
    launched = time.monotonic()
    w.launch(TRACE_PICTURE)
    with WindowWatcher(d) as watch:
        sc.step("start-up: the title window over the main window")
        w.wait_shown()
        # The program shows both windows at once; the first sight of either is the start (the
        # window manager maps them a little after the program asked).
        start = min(t for t in (watch.shown(MAIN_TITLE, 0, 5), watch.shown(SPLASH, 0, 5))
                    if t is not None)
        # The background: just inside the main window's client area (not under the title
        # window, which is centred and smaller).
        picture.background = w.read_background()
        sc.ok(w.title() == MAIN_TITLE, "main window title")
        splash = check_title_window(sc, w, picture)
        appeared = watch.shown(SPLASH, start - 1, 5)
        sc.ok(appeared is not None, "the watcher never saw the title window")
        hidden = watch.hidden(SPLASH, appeared, 10)
        sc.ok(hidden is not None, "the title window is still up 10 s after start")
        sc.step(f"  title window hidden {hidden - start:.2f} s after the windows appeared")
        sc.ok(hidden - launched >= STARTUP_HIDE_AFTER_LAUNCH,
              f"title window hidden {hidden - launched:.2f} s after the launch, expected "
              f"at least {STARTUP_HIDE_AFTER_LAUNCH:.2f}")
        sc.ok(hidden - start <= STARTUP_HIDE_AFTER_SIGHT,
              f"title window hidden {hidden - start:.2f} s after the windows appeared, expected "
              f"at most {STARTUP_HIDE_AFTER_SIGHT:.1f}")
        taken = watch.focus_taken(SPLASH, MAIN_TITLE, start - 1, hidden)
        sc.ok(taken is None, f"start-up: {taken}")
        sc.step("  the keyboard stayed with the main window")

        sc.step(f"Informazioni: the title on screen during the pause, the page after "
                f"{pause:g} s, hidden {TITLE_SECONDS - pause:g} s later")
        area = d.windows.outer_rect(splash)
        click = w.timed_click(BTN_INFORMAZIONI)
        on_screen = wait_title_on_screen(d, picture, area, click["mono"][0] + pause - 0.3)
        sc.ok(on_screen is not None, "the title picture was not on screen within the pause")
        # Typed during the pause with no click (a click would hand the main window the
        # keyboard): from Informazioni, the last control, Tab goes round to Casuale, then
        # Larghezza, then Altezza. The keys go where the focus is when they are pressed; the
        # program reads them after the pause. Typing takes a while: it goes on while the
        # screen is looked at.
        typist = Typist(w, TYPED_WIDTH, TYPED_HEIGHT)
        # What a person sees a second into the pause, or a moment after a late window manager
        # showed the title: the title picture, drawn, and staying so.
        while time.monotonic() < max(click["mono"][1] + PAUSE_SHOT, on_screen + 0.25):
            time.sleep(0.005)
        shot = d.screen.grab(area)
        shot_at = time.monotonic()
        sc.ok(shot_at < click["mono"][0] + pause,
              f"the screen was read {shot_at - click['mono'][0]:.2f} s after the click, not "
              "within the pause")
        bad = picture.mismatches(shot, (0, 0), area[2:])
        label = picture.label_pixels(shot, (0, 0))
        if bad or label < 20:
            sc.ok(False, f"{shot_at - click['mono'][0]:.2f} s into the pause the title window's "
                  f"area is not the title picture: {len(bad)} sample points differ"
                  + (f", first at {bad[0][:2]}: got {bad[0][2]}, want {bad[0][3]}" if bad else "")
                  + f"; {label} label pixels differ from the picture under them; "
                  + describe_title_window(d, splash, picture))
        shown = watch.shown(SPLASH, click["mono"][0], 3)
        sc.ok(shown is not None, "Informazioni did not show the title window")
        check_title_window(sc, w, picture, splash)
        hidden = watch.hidden(SPLASH, shown, 10)
        sc.ok(hidden is not None, "the title window is still up 10 s after Informazioni")
        typed = typist.done()
        sc.ok(typed < hidden, "the title window went away before the fields were typed into: "
              "too slow to tell where the keys went")
        after = (hidden - click["mono"][1], hidden - click["mono"][0])
        sc.step(f"  title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click")
        sc.ok(after[1] >= HIDDEN_AFTER_CLICK[0] and after[0] <= HIDDEN_AFTER_CLICK[1],
              f"title window hidden {after[0]:.2f}..{after[1]:.2f} s after the click, "
              f"expected {HIDDEN_AFTER_CLICK[0]:.1f}..{HIDDEN_AFTER_CLICK[1]:.1f}")
        calls = wait_browser_calls(d, 1)
        delay = (calls[0][0] - click["wall"][1], calls[0][0] - click["wall"][0])
        seen = f"{on_screen - click['mono'][1]:.3f}..{on_screen - click['mono'][0]:.3f}"
        sc.step(f"  {d.wm.name}: title picture on screen {seen} s, browser called "
                f"{delay[0]:.3f}..{delay[1]:.3f} s after the click")
        sc.ok(calls[0][1:] == (1, url), f"browser got {calls[0][1:]}, expected (1, {url})")
        sc.ok(delay[1] >= pause, f"browser called {delay[1]:.3f} s after the click, before "
              f"the {pause:g} s pause was over")
        taken = watch.focus_taken(SPLASH, MAIN_TITLE, click["mono"][0], hidden)
        sc.ok(taken is None, f"Informazioni: {taken}")
        w.click(BTN_CASUALE)
        w.wait_picture(w.engine.board(int(TYPED_WIDTH), int(TYPED_HEIGHT), w.seed),
                       f"Casuale {TYPED_WIDTH} x {TYPED_HEIGHT}")
        sc.step(f"  the keyboard stayed with the main window; Larghezza and Altezza took "
                f"{TYPED_WIDTH!r} and {TYPED_HEIGHT!r}")
        w.set_field(TXT_WIDTH, "60")
        w.set_field(TXT_HEIGHT, "60")

        sc.step(f"Informazioni during a 1 ms run: the run pauses ~{pause:g} s, then goes on")
        sc.ok(w.engine.first_still(60, 60, w.seed, 20000) is None,
              "the 60 x 60 board stops changing within 20000 generations: choose another size "
              "for this check")
        w.click(BTN_CASUALE)
        w.wait_picture(w.engine.board(60, 60, w.seed), "Casuale")
        w.set_field(TXT_TIMER, "1")
        w.click(BTN_AVVIO)
        w.wait_change(w.picture_bytes(), 10, "1 ms run")
        # A busy machine besides: the window manager gets no processor for a while from the
        # moment Informazioni is pressed, and maps the title late. Pressed from the keyboard:
        # a window manager that takes the mouse button first would hold the click as well.
        order = MAIN_LAYOUT.tab_order()
        w.keyboard(*["Tab"] * (order.index("btnInformazioni") - order.index("btnStart")))
        held = time.monotonic()  # the hold-up begins after this and lasts WM_HELD_UP
        d.wm.hold_up(WM_HELD_UP)
        click = w.timed_key("Return")
        wid = w.splash.wait_shown(3)
        on_screen = wait_title_on_screen(d, picture, area, click["mono"][0] + pause - 0.2)
        sc.ok(on_screen is not None, f"the window manager held up for {WM_HELD_UP} s: the "
              "title picture was not on screen within the pause")
        sc.ok(on_screen - held >= WM_HELD_UP,
              f"the title picture on screen {on_screen - held:.2f} s after the window manager "
              f"was stopped, while it was held up for {WM_HELD_UP} s")
        sc.step(f"  the window manager held up for {WM_HELD_UP} s: title picture on screen "
                f"{on_screen - click['mono'][1]:.2f} s after the key")
        covered = d.windows.frame_rect(wid)  # the title window hides part of the board
        # Half a second after the click the program is inside its pause, which ends no sooner
        # than the pause after the click began: screenshots finished by then show the board as
        # it was when the pause began.
        while time.monotonic() < click["mono"][1] + 0.5:
            time.sleep(0.02)
        frozen = w.picture_bytes(exclude=covered)
        shots = 1
        while True:
            now = w.picture_bytes(exclude=covered)
            if time.monotonic() >= click["mono"][0] + pause:
                break
            if now != frozen:
                raise TestFailure("the board changed during the pause of Informazioni")
            shots += 1
        sc.step(f"  board unchanged in {shots} screenshots during the pause")
        calls = wait_browser_calls(d, 2)
        sc.ok(calls[1][1:] == (1, url), f"browser got {calls[1][1:]}")
        sc.ok(calls[1][0] - click["wall"][0] >= pause, "browser called before the pause was over")
        w.wait_change(frozen, 5, "the run after the pause of Informazioni", exclude=covered)
        sc.ok(set(watch.all_names()) <= {MAIN_TITLE, SPLASH},
              f"unexpected windows: {watch.all_names() - {MAIN_TITLE, SPLASH}}")

    sc.step("closing the main window during the run")
    w.close()
    sc.ok(len(d.browser.calls()) == 2, "the browser was called again")


class Typist(threading.Thread):
    """Types `width` over Larghezza and `height` over Altezza, starting from Informazioni (the
    last control) with Tab and no click, in a thread of its own."""

    def __init__(self, w, width, height):
        super().__init__(daemon=True)
        self.w, self.error, self.finished = w, None, None
        self.fields = ((["Tab", "Tab"], width), (["Tab"], height))
        self.start()

    def run(self):
        try:
            for moves, text in self.fields:
                self.w.keyboard(*moves, "ctrl+a", "BackSpace", text=text)
            self.finished = time.monotonic()
        except Exception as e:  # reported by done()
            self.error = e

    def done(self):
        """When the last key was pressed (time.monotonic)."""
        self.join(timeout=40)
        if self.error or self.finished is None:
            raise TestFailure(f"typing into the fields failed: {self.error}")
        return self.finished


def wait_title_on_screen(d, picture, area, limit):
    """The moment (time.monotonic) the title window's area first showed the title picture, read
    a hundred times a second or more, or None if it did not by `limit`."""
    def seen():
        now = time.monotonic()
        return None if picture.mismatches(d.screen.grab(area), (0, 0), area[2:],
                                          step=29) else now

    return poll_until(seen, limit - time.monotonic(), every=0.002)


def wait_browser_calls(d, count, timeout=8):
    def called():
        calls = d.browser.calls()
        if len(calls) > count:
            raise TestFailure(f"the browser was called {len(calls)} times, expected {count}")
        return calls if len(calls) == count else None

    return poll_until(called, timeout, failure=lambda: (
        f"the browser was called {len(d.browser.calls())} times within {timeout} s, "
        f"expected {count}"))


if __name__ == "__main__":
    sys.exit(run_scenario("title window", body, start=False))
