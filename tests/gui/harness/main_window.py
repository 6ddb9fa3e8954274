"""The program's main window on a Desktop, used as a person uses it: started, clicked, typed
into, resized, moved, iconified, covered, looked at and closed. A person's mouse is out of the
way when they look: every look at the screen first parks the mouse if it was moved."""

import contextlib
import re
import subprocess
import time

from .layout import BTN_GENERAZIONE, ERROR_NAME_RE, MAIN_NAME_RE
from .picture_area import PictureArea
from .polling import poll_until
from .report import TestFailure
from .title_window import TitleWindow
from .xlib import send_wm_delete


class MainWindow(PictureArea):
    """The program's main window on a Desktop `d`, and the boards it must show: those of
    `engine` (None where no board is compared) from the seed of the program's frozen clock."""

    def __init__(self, desktop, engine=None, seed=None):
        self.d, self.engine, self.seed = desktop, engine, seed
        self.wid = None
        self.shown_at = None
        self.background = None
        self.splash = TitleWindow(desktop)
        self.mouse_kept = False  # see mouse_stays

    # -- start and end --

    def launch(self, extra_env=None):
        """Starts the program, as its menu entry does; returns at once."""
        if self.seed is None:
            self.seed = self.d.program.fake_seed()
        self.d.program.start(extra_env)

    def wait_shown(self, timeout=30):
        self.wid = self.d.windows.wait_window(MAIN_NAME_RE, timeout)
        self.shown_at = time.monotonic()
        return self.wid

    def start(self, extra_env=None, wait_title_gone=True):
        """Starts the program and returns once its window shows and, unless `wait_title_gone`
        is False, the title window has come and gone (it would cover the board); the window's
        background colour is then known and the mouse parked."""
        self.launch(extra_env)
        self.wait_shown()
        if wait_title_gone:
            # It appears just after the main window: first see it, then see it go.
            poll_until(lambda: bool(self.splash.find()), 5, every=0.03)
            self.splash.wait_gone(15, "start")
        self.d.input.park_mouse()  # wherever it was, as the server or a program before left it
        self.read_background()
        return self

    def close(self, timeout=15):
        """Closes the window as a person does, through the window manager: the program must end
        with exit code 0 and no sanitizer report."""
        send_wm_delete(self.d.server.display, self.wid)
        self.d.program.check_clean_exit(timeout)

    # -- what the window manager knows of it --

    def title(self):
        return self.d.windows.window_name(self.wid)

    def geometry(self):
        """The client area on screen: {'x', 'y', 'width', 'height', 'map'}."""
        return self.d.windows.geometry(self.wid)

    def frame_extents(self):
        """(left, right, top, bottom): the frame the window manager announces around it."""
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)",
                      self.d.windows.xprop(self.wid, "_NET_FRAME_EXTENTS"))
        if not m:
            raise TestFailure("the window manager announces no frame for the main window")
        return tuple(int(v) for v in m.groups())

    def frame_rect(self):
        """(left, top, width, height) on screen of the window with its announced frame."""
        return self.d.windows.frame_rect(self.wid)

    def outer_rect(self):
        """(left, top, width, height) on screen of what holds the window on the root window."""
        return self.d.windows.outer_rect(self.wid)

    # -- the mouse and the keyboard --

    def click(self, rect):
        """Clicks the middle of the control at client rectangle `rect`."""
        self.d.input.click_control(self.wid, rect)

    def timed_click(self, rect):
        """Clicks like click(); returns when it happened (see Input.timed_click)."""
        return self.d.input.timed_click(self.wid, rect)

    def timed_key(self, keysym):
        """Presses `keysym` wherever the keyboard focus is; returns when (see Input.timed_click)."""
        return self.d.input.timed_key(keysym)

    def set_field(self, rect, text):
        """Replaces the text of the field at client rectangle `rect`."""
        self.d.input.set_field(self.wid, rect, text)

    def key(self, keysym):
        """Gives the window the keyboard, then presses `keysym`."""
        self.d.input.key(self.wid, keysym)

    def keyboard(self, *keysyms, text=None):
        """Presses keys, then types `text`, wherever the keyboard focus is now."""
        self.d.input.keyboard(*keysyms, text=text)

    @contextlib.contextmanager
    def mouse_stays(self):
        """For the block the mouse stays where it is while the screen is looked at: where it
        is matters (the cursor shown over the window, the monitor it is on)."""
        self.mouse_kept = True
        try:
            yield
        finally:
            self.mouse_kept = False

    # -- looking at the screen --

    def _look(self):
        if not self.mouse_kept and not self.d.input.parked:
            self.d.input.park_mouse()

    def screenshot(self):
        """The whole screen, the mouse parked first."""
        self._look()
        return self.d.screen.screenshot()

    def grab(self, rect):
        """The screen within `rect` (left, top, width, height) at once, the mouse parked
        first."""
        self._look()
        return self.d.screen.grab(rect)

    # -- the window as a whole --

    def resize(self, width, height):
        """Asks for a client area of `width` x `height`, as dragging the frame does; the
        window manager answers in its own time and by the window's size limits."""
        self.d.windows.resize(self.wid, width, height)

    def move(self, left, top):
        """Asks the window manager to put the window's frame at (left, top)."""
        self.d.input.xdotool("windowmove", self.wid, left, top)

    def _map_state(self):
        return self.d.server.run(["xwininfo", "-id", str(self.wid)])

    def iconify(self):
        """Iconifies the window through the window manager; returns once it is unmapped."""
        self.d.input.xdotool("windowminimize", self.wid)
        poll_until(lambda: "IsUnMapped" in self._map_state(), 10,
                   failure="the window was not iconified")

    def restore(self):
        """Shows the iconified window again; returns once it is viewable and in its place."""
        self.d.input.xdotool("windowactivate", self.wid)
        poll_until(lambda: "IsViewable" in self._map_state(), 10,
                   failure="the window did not come back")
        time.sleep(0.3)  # until the window manager has placed it again

    @contextlib.contextmanager
    def covered(self, rect=None):
        """Another window (xlogo) over the screen rectangle `rect` (left, top, width, height),
        or over the whole of this window, frame and all, for the block."""
        if rect is None:
            left, top, width, height = self.outer_rect()
            rect = (left - 20, top - 20, width + 40, height + 40)
        left, top, width, height = rect
        cover = subprocess.Popen(["xlogo", "-geometry", f"{width}x{height}+{left}+{top}"],
                                 env=self.d.server.client_env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        try:
            poll_until(lambda: self.d.server.run(["xdotool", "search", "--onlyvisible", "--pid",
                                                  str(cover.pid), "--class", "xlogo"],
                                                 check=False).strip(), 10,
                       failure="xlogo did not appear over the window")
            yield
        finally:
            cover.terminate()
            cover.wait(timeout=10)

    # -- the error report --

    def wait_error_report(self, timeout=20):
        """The error report's window id once it shows."""
        return self.d.windows.wait_window(ERROR_NAME_RE, timeout)

    def answer_continua(self, dialog, shown, stepped):
        """Return on the error report `dialog` (its one button, Continua): the report closes,
        the program goes on showing the board `shown`, and Generazione steps it to `stepped`."""
        d = self.d
        d.input.key(dialog, "Return")
        if d.windows.wait_no_window(ERROR_NAME_RE, 10) is None:
            raise TestFailure("the error report is still open 10 s after Return")
        if d.program.proc.poll() is not None:
            raise TestFailure(f"Return on the error report ended the program "
                              f"({d.program.proc.returncode})")
        self.wait_picture(shown, "after Continua")
        self.click(BTN_GENERAZIONE)
        self.wait_picture(stepped, "Generazione after Continua")
        d.program.check_no_sanitizer_report()
