"""The mouse cursor as the X server shows it, through the XFIXES extension (ctypes, standard
library only): what a person sees under the pointer, whatever window set it."""

import ctypes
import ctypes.util
import threading
import time

XC_WATCH = 150  # the core cursor font's watch, the toolkit's busy cursor without a theme
# Names a cursor theme gives the busy cursor (libXcursor names the themed cursors it loads).
BUSY_NAMES = ("watch", "wait", "progress", "left_ptr_watch")


class _XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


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


class Cursor:
    """What the server shows at one moment: the picture and its name (empty for a cursor
    without one). Two cursors are equal when their pictures are."""

    def __init__(self, name, width, height, xhot, yhot, pixels):
        self.name, self.size, self.hot, self.pixels = name, (width, height), (xhot, yhot), pixels

    def __eq__(self, other):
        return (self.size, self.hot, self.pixels) == (other.size, other.hot, other.pixels)

    def __hash__(self):
        return hash((self.size, self.hot, self.pixels))

    def __repr__(self):
        return f"<cursor {self.name or 'unnamed'} {self.size[0]}x{self.size[1]}>"


class CursorProbe:
    """A connection to the display that reads the current cursor."""

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
        x11, xf = self.x11, self.xfixes
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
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
        self.dpy = x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open the display {display_name}")
        event, error, major, minor = (ctypes.c_int() for _ in range(4))
        if not xf.XFixesQueryExtension(self.dpy, ctypes.byref(event), ctypes.byref(error)):
            self.close()
            raise RuntimeError("the X server has no XFIXES extension")
        xf.XFixesQueryVersion(self.dpy, ctypes.byref(major), ctypes.byref(minor))
        self.has_names = major.value >= 2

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
        image = self.xfixes.XFixesGetCursorImage(self.dpy)
        if not image:
            raise RuntimeError("XFixesGetCursorImage failed")
        try:
            c = image.contents
            count = c.width * c.height
            pixels = tuple(c.pixels[i] & 0xFFFFFFFF for i in range(count))
            name = (c.name or b"").decode(errors="replace") if self.has_names else ""
            return Cursor(name, c.width, c.height, c.xhot, c.yhot, pixels)
        finally:
            self.x11.XFree(image)

    def font_cursor(self, shape, at=(0, 0)):
        """The cursor the server shows for the core font's `shape` (XC_WATCH ...), made the way
        the toolkit makes it: a small window of our own with that cursor, the pointer moved
        into it for a moment. The pointer is left at `at` (screen coordinates)."""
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
            time.sleep(0.05)
            return self.current()
        finally:
            x11.XDestroyWindow(self.dpy, win)
            x11.XFreeCursor(self.dpy, cursor)
            x11.XWarpPointer(self.dpy, 0, root, 0, 0, 0, 0, at[0], at[1])
            x11.XSync(self.dpy, 0)

    def steady(self, timeout=5):
        """The current cursor once two readings 100 ms apart agree (the server changes it a
        moment after the pointer moved)."""
        deadline = time.monotonic() + timeout
        last = self.current()
        while True:
            time.sleep(0.1)
            now = self.current()
            if now == last or time.monotonic() > deadline:
                return now
            last = now


class CursorWatcher(threading.Thread):
    """Samples the cursor every few milliseconds from a thread of its own (a connection of its
    own too), so that a busy cursor shown for a fraction of a second is seen. Use as a context
    manager; `seen` holds (monotonic time, Cursor) at each change."""

    def __init__(self, display_name):
        super().__init__(daemon=True)
        self.display_name = display_name
        self.seen = []
        self.stopping = threading.Event()
        self.error = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.join(timeout=10)
        return False

    def wait_through(self, is_busy, normal, timeout):
        """Waits until a busy cursor (`is_busy`) has been seen and then `normal` again; returns
        the cursors seen, in order, or None when that did not happen within `timeout` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and not self.error:
            cursors = self.cursors()
            if any(map(is_busy, cursors)) and cursors[-1] == normal:
                return cursors
            time.sleep(0.01)
        return None

    def cursors(self):
        return [c for _, c in self.seen]

    def run(self):
        try:
            with CursorProbe(self.display_name) as probe:
                while not self.stopping.is_set():
                    now = probe.current()
                    if not self.seen or self.seen[-1][1] != now:
                        self.seen.append((time.monotonic(), now))
                    time.sleep(0.002)
        except Exception as e:  # reported by the scenario
            self.error = e
