"""The mouse cursor as the X server shows it, through the XFIXES extension (ctypes, standard
library only): what a person sees under the pointer, whatever window set it.

Each change is observed as the server announces it (XFixesCursorNotify on the root window), not
sampled: a busy cursor shown for a few milliseconds on a loaded machine is never missed. The
picture of a cursor is read when its change is announced; one shown too briefly for that is
known from another showing of the same cursor (the server numbers each cursor it shows, and a
themed cursor is animated: its frames are cursors of their own, shown in turn)."""

import ctypes
import ctypes.util
import select
import threading
import time

from .report import TestFailure

XC_WATCH = 150  # the core cursor font's watch, the toolkit's busy cursor without a theme
# Names a cursor theme gives the busy cursor (libXcursor names the themed cursors it loads).
BUSY_NAMES = ("watch", "wait", "progress", "left_ptr_watch")


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class _XFixesCursorNotifyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("subtype", ctypes.c_int), ("cursor_serial", ctypes.c_ulong),
                ("timestamp", ctypes.c_ulong), ("cursor_name", ctypes.c_ulong)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xfixes_cursor", _XFixesCursorNotifyEvent),
                ("pad", ctypes.c_long * 24)]


class _XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("cursor", ctypes.c_ulong)]


_CW_OVERRIDE_REDIRECT, _CW_CURSOR = 1 << 9, 1 << 14
_XFIXES_CURSOR_NOTIFY = 1  # event number within the extension's events
_XFIXES_DISPLAY_CURSOR_NOTIFY_MASK = 1


class Cursor:
    """One cursor the server showed: its serial (the server's number for it), its name (empty
    for a cursor without one) and its picture, or None where it went before it could be read.
    Two cursors are equal when their pictures are; one not read equals only itself."""

    def __init__(self, serial, name, size=None, hot=None, pixels=None):
        self.serial, self.name, self.size, self.hot, self.pixels = serial, name, size, hot, pixels

    @property
    def read(self):
        return self.pixels is not None

    def _key(self):
        return (self.size, self.hot, self.pixels) if self.read else ("serial", self.serial)

    def __eq__(self, other):
        return isinstance(other, Cursor) and self._key() == other._key()

    def __hash__(self):
        return hash(self._key())

    def __repr__(self):
        if not self.read:
            return f"<cursor {self.name or 'unnamed'} #{self.serial}, gone before it was read>"
        return f"<cursor {self.name or 'unnamed'} {self.size[0]}x{self.size[1]}>"


class CursorProbe:
    """A connection to the display that reads the current cursor and is told of every change
    (use from one thread only)."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
        x11, xf = self.x11, self.xfixes
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x11.XGetAtomName.restype = ctypes.c_void_p  # freed with XFree
        x11.XGetAtomName.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateFontCursor.restype = ctypes.c_ulong
        x11.XCreateFontCursor.argtypes = [ctypes.c_void_p, ctypes.c_uint]
        x11.XFreeCursor.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCreateWindow.restype = ctypes.c_ulong
        x11.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(_XSetWindowAttributes)]
        x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + \
            [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
        xf.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int)]
        xf.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
        xf.XFixesGetCursorImage.restype = ctypes.POINTER(_XFixesCursorImage)
        xf.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
        xf.XFixesSelectCursorInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
        self.dpy = x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open the display {display_name}")
        event, error, major, minor = (ctypes.c_int() for _ in range(4))
        if not xf.XFixesQueryExtension(self.dpy, ctypes.byref(event), ctypes.byref(error)):
            self.close()
            raise RuntimeError("the X server has no XFIXES extension")
        xf.XFixesQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        self.has_names = major.value >= 2
        self.notify_type = event.value + _XFIXES_CURSOR_NOTIFY
        self.atom_names = {0: ""}
        xf.XFixesSelectCursorInput(self.dpy, x11.XDefaultRootWindow(self.dpy),
                                   _XFIXES_DISPLAY_CURSOR_NOTIFY_MASK)
        x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def current(self):
        """The cursor shown now, read."""
        image = self.xfixes.XFixesGetCursorImage(self.dpy)
        if not image:
            raise RuntimeError("XFixesGetCursorImage failed")
        try:
            c = image.contents
            count = c.width * c.height
            pixels = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(count))
            name = (c.name or b"").decode(errors="replace") if self.has_names else ""
            return Cursor(c.cursor_serial, name, (c.width, c.height), (c.xhot, c.yhot), pixels)
        finally:
            self.x11.XFree(image)

    def next_change(self, timeout):
        """Waits up to `timeout` s for the server to announce that another cursor shows; returns
        (serial, name) of it, or None."""
        x11 = self.x11
        deadline = time.monotonic() + timeout
        event = _XEvent()
        while True:
            while x11.XPending(self.dpy):
                x11.XNextEvent(self.dpy, ctypes.byref(event))
                if event.type == self.notify_type:
                    e = event.xfixes_cursor
                    return e.cursor_serial, self._atom_name(e.cursor_name)
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([x11.XConnectionNumber(self.dpy)], [], [], remaining)

    def _atom_name(self, atom):
        if atom not in self.atom_names:
            text = self.x11.XGetAtomName(self.dpy, atom)
            self.atom_names[atom] = ctypes.string_at(text).decode(errors="replace") if text else ""
            if text:
                self.x11.XFree(text)
        return self.atom_names[atom]

    def font_cursor(self, shape, at=(0, 0), timeout=10):
        """The cursor the server shows for the core font's `shape` (XC_WATCH ...), made the way
        the toolkit makes it: a small window of our own with that cursor, the pointer moved
        into it. A themed cursor may be animated: returns the set of its frames, each read as
        it was announced, once the animation has come round to its first frame again with every
        frame read (a still cursor: once nothing changed for half a second), or those read
        within `timeout` s. The pointer is left at `at` (screen coordinates)."""
        x11 = self.x11
        root = x11.XDefaultRootWindow(self.dpy)
        cursor = x11.XCreateFontCursor(self.dpy, shape)
        attrs = _XSetWindowAttributes(override_redirect=1, cursor=cursor)
        win = x11.XCreateWindow(self.dpy, root, 0, 0, 32, 32, 0, 0, 1, None,
                                _CW_OVERRIDE_REDIRECT | _CW_CURSOR, ctypes.byref(attrs))
        try:
            x11.XMapRaised(self.dpy, win)
            x11.XWarpPointer(self.dpy, 0, win, 0, 0, 0, 0, 16, 16)
            x11.XSync(self.dpy, 0)
            while self.next_change(0):  # what was announced before, the pointer elsewhere
                pass
            frames = {}   # serial -> Cursor
            order = []    # serials as announced
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                change = self.next_change(0.5)
                if change is None:  # still
                    if not frames:
                        now = self.current()
                        frames[now.serial] = now
                    break
                order.append(change[0])
                now = self.current()
                if now.serial == change[0]:
                    frames[now.serial] = now
                if order.count(order[0]) > 1 and set(order) <= set(frames):
                    break
            # A frame or two missed on a busy machine leaves the others, still the cursor's.
            if not frames:
                raise RuntimeError(f"the cursor of font shape {shape} was not read within "
                                   f"{timeout} s")
            return set(frames.values())
        finally:
            x11.XDestroyWindow(self.dpy, win)
            x11.XFreeCursor(self.dpy, cursor)
            x11.XWarpPointer(self.dpy, 0, root, 0, 0, 0, 0, at[0], at[1])
            x11.XSync(self.dpy, 0)

    def steady(self, quiet=0.2, timeout=5):
        """The current cursor once no change has been announced for `quiet` s (the server
        changes it a moment after the pointer moved)."""
        deadline = time.monotonic() + timeout
        while self.next_change(quiet) and time.monotonic() < deadline:
            pass
        return self.current()


class CursorWatcher(threading.Thread):
    """Keeps every cursor the server shows, in order, from a thread of its own (and a connection
    of its own): told of each change, it reads the picture at once. Pictures are kept by serial
    for the watcher's whole life, so that a cursor gone before it could be read at one showing
    is still known from another. Use as a context manager; `mark()` and `cursors(since)` give
    the cursors shown from some moment on."""

    def __init__(self, display_name):
        super().__init__(daemon=True)
        self.display_name = display_name
        self.shown = []   # serial and name of each cursor, in the order shown
        self.known = {}   # serial -> Cursor read
        self.lock = threading.Condition()
        self.stopping = False
        self.error = None
        self.syncs_asked = self.syncs_done = 0

    def __enter__(self):
        self.start()
        with self.lock:  # the cursor shown at the start is the first
            while not self.shown and not self.error:
                self.lock.wait(1)
        return self

    def __exit__(self, *exc):
        with self.lock:
            self.stopping = True
        self.join(timeout=10)
        return False

    def run(self):
        try:
            with CursorProbe(self.display_name) as probe:
                now = probe.current()
                self._keep(now.serial, now.name, now)
                while True:
                    with self.lock:
                        if self.stopping:
                            return
                        asked = self.syncs_asked
                    if asked > self.syncs_done:
                        # Once the server has answered, every change it made before is in
                        # the queue: take them all, then say so.
                        probe.x11.XSync(probe.dpy, 0)
                        while (change := probe.next_change(0)):
                            self._keep(*change, probe.current())
                        with self.lock:
                            self.syncs_done = asked
                            self.lock.notify_all()
                    change = probe.next_change(0.05)
                    if change:
                        self._keep(*change, probe.current())
        except Exception as e:  # reported by the scenario
            with self.lock:
                self.error = e
                self.lock.notify_all()

    def _keep(self, serial, name, read):
        with self.lock:
            self.known[read.serial] = read  # perhaps a later cursor, announced next
            self.shown.append((serial, name))
            self.lock.notify_all()

    def settle(self, timeout=10):
        """Returns once every change the server made before the call is among the cursors
        shown (the server answers requests in order, and announces a change before it answers
        a request that came after it)."""
        with self.lock:
            self.syncs_asked += 1
            asked = self.syncs_asked
            if not self.lock.wait_for(lambda: self.syncs_done >= asked or self.error, timeout):
                raise TestFailure(f"the cursor watcher did not answer within {timeout} s")

    def mark(self):
        """A moment from which on `cursors` tells what was shown."""
        with self.lock:
            return len(self.shown)

    def cursors(self, since=0):
        """The cursors shown from the moment `since` (from `mark`) on, the one already shown
        then first."""
        with self.lock:
            if self.error:
                raise TestFailure(f"reading the cursor failed: {self.error}")
            return [self.known.get(serial) or Cursor(serial, name)
                    for serial, name in self.shown[max(since - 1, 0):]]

    def wait_through(self, is_busy, normal, since, timeout):
        """Waits until a busy cursor (`is_busy`) has been shown since `since` and then `normal`
        again; returns the cursors shown, in order, or None when that did not happen within
        `timeout` s."""
        deadline = time.monotonic() + timeout
        while True:
            cursors = self.cursors(since)
            if any(map(is_busy, cursors)) and cursors[-1] == normal:
                return cursors
            with self.lock:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.lock.wait(min(remaining, 0.5))
