"""The mouse and the keyboard, as a person uses them (xdotool; XTEST where timing matters)."""

import time

from .xlib import XDisplay


class Input:
    """The mouse and the keyboard, as a person uses them (xdotool; XTEST where timing
    matters)."""

    def __init__(self, server):
        self.server = server
        # Whether the mouse is out of every window since it was last moved there. The server
        # starts with it in the middle of the screen.
        self.parked = False

    def xdotool(self, *argv, timeout=15):
        if "mousemove" in argv:
            self.parked = False
        self.server.run(["xdotool", *map(str, argv)], timeout=timeout)

    def click(self, wid, x, y):
        self.xdotool("mousemove", "--window", wid, x, y, "click", 1)

    def click_control(self, wid, rect):
        left, top, width, height = rect
        self.click(wid, left + width // 2, top + height // 2)

    def park_mouse(self):
        """Out of every window, so no button is drawn highlighted."""
        self.xdotool("mousemove", 0, 0)
        self.parked = True

    def give_keys(self, characters):
        """See XDisplay.give_keys."""
        with XDisplay(self.server.display) as keyboard:
            return keyboard.give_keys(characters)

    def set_field(self, wid, rect, text):
        self.click_control(wid, rect)
        self.xdotool("key", "--clearmodifiers", "ctrl+a")
        self.xdotool("key", "BackSpace")
        if text:
            self.xdotool("type", "--delay", 20, "--", text, timeout=30)

    def timed_click(self, wid, rect):
        """Clicks the centre of `rect`; returns the wall-clock and monotonic times just before
        and just after the click (the button press and release happen in between, a
        millisecond or so apart)."""
        left, top, width, height = rect
        self.xdotool("mousemove", "--window", wid, left + width // 2, top + height // 2)
        return self.timed(lambda x: x.click())

    def timed_key(self, keysym):
        """Presses `keysym` wherever the keyboard focus is; returns when, as timed_click does."""
        return self.timed(lambda x: x.press_key(keysym))

    def timed(self, act):
        with XDisplay(self.server.display) as x:
            before = (time.time(), time.monotonic())
            act(x)
            after = (time.time(), time.monotonic())
        return {"wall": (before[0], after[0]), "mono": (before[1], after[1])}

    def key(self, wid, keysym):
        """Gives window `wid` the keyboard, then presses `keysym`."""
        self.xdotool("windowfocus", "--sync", wid, timeout=10)
        self.xdotool("key", keysym)

    def keyboard(self, *keysyms, text=None):
        """Presses keys, then types `text`, into whatever has the keyboard focus now, as a
        person does without touching the mouse."""
        argv = ["key", "--clearmodifiers", *keysyms] if keysyms else []
        if text:
            argv += ["type", "--delay", 20, "--", text]
        self.xdotool(*argv, timeout=30)
