"""A whole private desktop for one scenario, put together from its pieces and taken down again:
its work folder is kept when the scenario failed."""

import shutil
import tempfile

from .browser import FakeBrowser
from .host import require
from .input import Input
from .program import Program
from .report import Skip, TestFailure, log
from .screen import Screen
from .window_manager import WINDOW_MANAGERS, WindowManager, window_manager
from .windows import Windows
from .xserver import SlowLink, XephyrServer, XServer


class Desktop:
    """A private X server with a window manager (openbox, metacity or xfwm4: see
    window_manager) on which the program runs in its sandbox with a frozen wall clock. A context
    manager. Scenarios call its pieces directly:

        server   the X server (XServer, or XephyrServer for several monitors): its `display`,
                 X clients run on it with `run`, its `monitors()`
        wm       the window manager (WindowManager): its `name`
        program  the program (Program): `start`, `proc`, `fake_seed`, its stderr
        browser  the fake web browser (FakeBrowser): `install`, `calls`
        windows  the program's windows (Windows): found, waited for, measured
        input    the mouse and the keyboard (Input)
        screen   screenshots (Screen)
        link     the SlowLink the program reaches the server through, or None

    processes() names the pids of each of them that runs processes of its own.
    """

    SCREEN_W, SCREEN_H = XServer.SCREEN_W, XServer.SCREEN_H

    def __init__(self, binary, name, wm=None, xvfb_args=(), depth=24, link_rate=None,
                 monitors=None):
        """link_rate: the program reaches the server through a SlowLink of that many bytes a
        second each way, as across a network; the harness itself keeps the direct display.
        monitors: [(width, height)] of monitors side by side, left to right, instead of one
        screen: an XephyrServer (xvfb_args then go to Xephyr)."""
        wm = window_manager(wm)
        require("Xvfb", WINDOW_MANAGERS[wm][0][0], "xdotool", "xwininfo", "xprop",
                *(("Xephyr", "xdpyinfo") if monitors else ()))
        self.name = name
        self.dir = tempfile.mkdtemp(prefix=f"orvanto-{name}-")
        self.failed = False  # the work folder is kept
        self.server = (XephyrServer(self.dir, monitors, xvfb_args, depth) if monitors
                       else XServer(self.dir, xvfb_args, depth))
        self.wm = WindowManager(wm, self.server, self.dir)
        self.program = Program(binary, self.server, self.dir)
        self.browser = FakeBrowser(self.dir)
        self.windows = Windows(self.server, self.program)
        self.input = Input(self.server)
        self.screen = Screen(self.server)
        self.link = SlowLink(self.server, link_rate, self.dir) if link_rate else None

    def __enter__(self):
        # Rarely (about once in 150 starts on a busy machine) openbox ends during its own
        # start-up without a word: then the X server and the window manager get a second chance.
        for attempt in (1, 2):
            try:
                self.server.start()
                self.wm.start()
                if self.link:
                    self.link.start()
                    self.program.display = self.link.display
                return self
            except TestFailure as e:
                if attempt == 2 or not str(e).startswith(f"{self.wm.name} exited"):
                    self.failed = True
                    self.close()
                    raise
                log(f"desktop start-up failed, starting it again: {e}")
                self.close_desktop()
            except BaseException:
                self.failed = True
                self.close()
                raise
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and not issubclass(exc_type, Skip):
            self.failed = True
        self.close()
        return False

    def processes(self):
        """The pids of each part of the desktop that runs: {"program", "X server", "window
        manager", and "link" where there is one: [pid]}."""
        parts = {"program": self.program.pids(), "X server": self.server.pids(),
                 "window manager": self.wm.pids()}
        if self.link:
            parts["link"] = self.link.pids()
        return parts

    def close_desktop(self):
        """Ends the window manager and the X server (and so any client left on it)."""
        if self.link:
            self.link.stop()
        self.wm.stop()
        self.server.stop()

    def close(self):
        self.program.stop()
        self.close_desktop()
        if self.failed:
            err = self.program.stderr()
            if err:
                log("---- program stderr (tail) ----\n" + err)
            log(f"(work files kept in {self.dir})")
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
