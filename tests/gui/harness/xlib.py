"""The X server through Xlib (ctypes): only what no command-line tool does, or does fast enough:
close requests, a probe window, clicks timed to the millisecond, keyboard mappings, the focus,
window frames and screen captures."""

import array
import ctypes
import ctypes.util

from .image import Image
from .report import TestFailure


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


def _channel_table(mask):
    """Each 16-bit pixel's value of the colour channel `mask` selects, as 0-255."""
    shift = (mask & -mask).bit_length() - 1
    top = mask >> shift
    return [((p & mask) >> shift) * 255 // top for p in range(1 << 16)]


def _top_byte(words, mask):
    """The 8 highest bits of the channel `mask` selects in each of `words` (32-bit pixels, least
    significant byte first), as bytes: a channel of 8 bits as it is, of 10 bits (a deep-colour
    screen) to the 8 bits a screenshot holds. Whole byte strings at a time, so that a large
    picture takes milliseconds in plain Python."""
    shift = (mask & -mask).bit_length() - 1
    start = shift + (mask >> shift).bit_length() - 8
    if start < 0:
        raise TestFailure(f"screen format: a channel of fewer than 8 bits in 32 ({mask:#x})")
    byte, offset = divmod(start, 8)
    low = words[byte::4]
    if offset == 0:
        return low
    low = low.translate(bytes(b >> offset for b in range(256)))
    high = words[byte + 1::4].translate(bytes((b << (8 - offset)) & 0xFF for b in range(256)))
    return (int.from_bytes(low, "big") | int.from_bytes(high, "big")).to_bytes(len(low), "big")


# Xlib's default error handler ends the process; a window gone between two requests (the
# focus moved, a window closed) is an answer here, not a reason to stop.
_XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_errors = _XErrorHandler(lambda display, event: 0)


def _libx11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XSetErrorHandler.restype = _XErrorHandler
    x11.XSetErrorHandler.argtypes = [_XErrorHandler]
    x11.XSetErrorHandler(_ignore_x_errors)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
        [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_int)]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_uint)]
    x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                 ctypes.POINTER(ctypes.c_ulong)] + \
        [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def _libxtst():
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                          ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    return xtst


class XDisplay:
    """A connection to the X server, as a context manager."""

    def __init__(self, display_name):
        self.x11 = _libx11()
        self.dpy = self.x11.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise TestFailure(f"cannot open the display {display_name}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.x11.XCloseDisplay(self.dpy)
        return False

    def send_wm_delete(self, window):
        """What a window manager sends when the user closes a window: a WM_PROTOCOLS client
        message carrying WM_DELETE_WINDOW."""
        x11 = self.x11
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(self.dpy, window, 0, 0, ctypes.byref(ev)):
            raise TestFailure("XSendEvent failed")
        x11.XFlush(self.dpy)

    def map_probe_window(self):
        """Maps a small plain window; its id. It lives until destroyed or the connection ends."""
        wid = self.x11.XCreateSimpleWindow(self.dpy, self.x11.XDefaultRootWindow(self.dpy),
                                           0, 0, 16, 16, 0, 0, 0)
        self.map_window(wid)
        return wid

    def map_window(self, wid):
        self.x11.XMapWindow(self.dpy, wid)
        self.x11.XFlush(self.dpy)

    def destroy_window(self, wid):
        self.x11.XDestroyWindow(self.dpy, wid)
        self.x11.XFlush(self.dpy)

    def click(self, button=1):
        """Presses and releases a mouse button where the pointer is, as xdotool does (XTEST),
        and returns once the X server has taken both."""
        xtst = _libxtst()
        for press in (1, 0):
            xtst.XTestFakeButtonEvent(self.dpy, button, press, 0)
        self.x11.XSync(self.dpy, 0)

    def press_key(self, keysym):
        """Presses and releases the key of `keysym` (a name: "Return"), as a person does, and
        returns once the X server has taken both."""
        code = self.x11.XKeysymToKeycode(self.dpy, self.x11.XStringToKeysym(keysym.encode()))
        if not code:
            raise TestFailure(f"no key on the keyboard gives {keysym}")
        xtst = _libxtst()
        for press in (1, 0):
            xtst.XTestFakeKeyEvent(self.dpy, code, press, 0)
        self.x11.XSync(self.dpy, 0)

    def give_keys(self, characters):
        """Puts every character of `characters` that the keyboard lacks on a key of its own
        (on free key codes), as a person's keyboard layout has the characters they type.

        xdotool types a character missing from the keyboard by binding it to a spare key for
        that keystroke and unbinding it after: a keyboard change for every such character, which
        every client takes in again. Input sent while they do so can be lost: under openbox, a
        click on a button sent a fraction of a second after six accented letters was lost every
        time. With the characters on the keyboard from the start, the keyboard never changes
        while a test runs. Returns the characters that found no free key."""
        x11 = self.x11
        low, high = ctypes.c_int(), ctypes.c_int()
        x11.XDisplayKeycodes(self.dpy, ctypes.byref(low), ctypes.byref(high))
        per = ctypes.c_int()
        count = high.value - low.value + 1
        table = x11.XGetKeyboardMapping(self.dpy, low.value, count, ctypes.byref(per))
        syms = [[table[k * per.value + j] for j in range(per.value)] for k in range(count)]
        x11.XFree(table)
        present = {sym for row in syms for sym in row}
        free = [low.value + k for k, row in enumerate(syms) if not any(row)]
        left = []
        for ch in dict.fromkeys(characters):
            sym = x11.XStringToKeysym(f"U{ord(ch):04X}".encode())
            if not sym or sym in present:
                continue
            if not free:
                left.append(ch)
                continue
            row = (ctypes.c_ulong * 2)(sym, sym)  # the same with Shift
            x11.XChangeKeyboardMapping(self.dpy, free.pop(0), 2, row, 1)
            present.add(sym)
        x11.XSync(self.dpy, 0)
        return left

    def parent(self, wid):
        """(parent, root) of window `wid`; (0, 0) if it no longer exists."""
        x11 = self.x11
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.c_void_p(), ctypes.c_uint()
        if not x11.XQueryTree(self.dpy, wid, ctypes.byref(root), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return 0, 0
        if children:
            x11.XFree(children)
        return parent.value, root.value

    def focus_within(self, windows):
        """The one of `windows` that holds the keyboard focus (the focus window itself or one
        of its ancestors), or None."""
        focus, revert = ctypes.c_ulong(), ctypes.c_int()
        self.x11.XGetInputFocus(self.dpy, ctypes.byref(focus), ctypes.byref(revert))
        wid = focus.value
        while wid > 1:  # 0: none, 1: PointerRoot
            if wid in windows:
                return wid
            wid, root = self.parent(wid)
            if wid == root:
                return None
        return None

    def outer_rect(self, wid):
        """(left, top, width, height) on screen of the window that holds `wid` on the root
        window: its frame under a window manager that gave it one, else `wid` itself."""
        x11 = self.x11
        while True:
            parent, root = self.parent(wid)
            if not parent:
                raise TestFailure(f"window {wid:#x} does not exist")
            if parent == root:
                break
            wid = parent
        root = ctypes.c_ulong()
        x, y = ctypes.c_int(), ctypes.c_int()
        size = [ctypes.c_uint() for _ in range(4)]  # width, height, border, depth
        if not x11.XGetGeometry(self.dpy, wid, ctypes.byref(root), ctypes.byref(x),
                                ctypes.byref(y), *map(ctypes.byref, size)):
            raise TestFailure(f"XGetGeometry of window {wid:#x} failed")
        return (x.value, y.value, size[0].value, size[1].value)

    def grab(self, left, top, width, height, window=None):
        """The screen's pixels in a rectangle, as an Image: one request, a few milliseconds
        (`import` takes a tenth of a second or more). With `window`, what that window itself
        holds (the rectangle in its own coordinates), which a compositing window manager may
        not have put on the screen yet."""
        x11 = self.x11
        drawable = x11.XDefaultRootWindow(self.dpy) if window is None else window
        image = x11.XGetImage(self.dpy, drawable, left, top, width, height, 0xFFFFFFFF,
                              2)  # AllPlanes, ZPixmap
        if not image:
            raise TestFailure(f"XGetImage of {width} x {height} at ({left}, {top}) failed")
        try:
            im = image.contents
            if im.bits_per_pixel not in (16, 32) or im.byte_order != 0:  # LSBFirst
                raise TestFailure(f"screen format: {im.bits_per_pixel} bits a pixel, "
                                  f"byte order {im.byte_order}")
            raw = ctypes.string_at(im.data, im.bytes_per_line * height)
            masks = (im.red_mask, im.green_mask, im.blue_mask)
        finally:
            x11.XFree(image.contents.data)
            x11.XFree(image)
        rgb = bytearray(width * height * 3)
        if im.bits_per_pixel == 16:
            tables = [_channel_table(m) for m in masks]
            for y in range(height):
                pixels = array.array("H", raw[y * im.bytes_per_line:
                                              y * im.bytes_per_line + width * 2])
                out = y * width * 3
                for channel, table in enumerate(tables):
                    rgb[out + channel:out + width * 3:3] = bytes(table[p] for p in pixels)
            return Image(width, height, bytes(rgb))
        words = b"".join(raw[y * im.bytes_per_line:y * im.bytes_per_line + width * 4]
                         for y in range(height))
        for channel, mask in enumerate(masks):
            rgb[channel::3] = _top_byte(words, mask)
        return Image(width, height, bytes(rgb))


def send_wm_delete(display_name, window):
    """Closes `window` as the user does with its title bar's button."""
    with XDisplay(display_name) as x:
        x.send_wm_delete(window)
