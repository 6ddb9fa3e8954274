"""What the GUI scenarios share: a private X server with a window manager, the program started
with a frozen wall clock, clicks and typing, screenshots, and the boards the engine computes.

Standard library only. Every call that could block has a timeout."""

import argparse
import array
import configparser
import ctypes
import ctypes.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time


def repo_root():
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Layout:
    """A window's layout file as the program reads it (a key file): the window's group first,
    then one group per component, each with its place in client coordinates and its texts."""

    def __init__(self, name):
        self.path = os.path.join(repo_root(), "ui", name)
        self.groups = configparser.ConfigParser(interpolation=None, delimiters=("=",),
                                                comment_prefixes=("#",))
        self.groups.optionxform = str  # keys are case-sensitive
        with open(self.path, encoding="utf-8") as f:
            self.groups.read_file(f)
        self.window = self.groups.sections()[0]

    def value(self, component, key):
        return self.groups[component][key]

    def number(self, component, key):
        return int(self.value(component, key))

    def rect(self, component):
        """(left, top, width, height) of a component in its window's client area."""
        return tuple(self.number(component, k) for k in ("Left", "Top", "Width", "Height"))

    def caption(self):
        return self.value(self.window, "Caption")

    def client_size(self):
        return self.number(self.window, "ClientWidth"), self.number(self.window, "ClientHeight")


def exact_name_re(title):
    """The pattern (POSIX extended, as xdotool takes it) of exactly `title`."""
    return "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", title) + "$"


MAIN_LAYOUT, SPLASH_LAYOUT = Layout("MainForm.layout"), Layout("splashform.layout")
MAIN_TITLE, SPLASH_TITLE = MAIN_LAYOUT.caption(), SPLASH_LAYOUT.caption()
MAIN_NAME_RE, SPLASH_NAME_RE = exact_name_re(MAIN_TITLE), exact_name_re(SPLASH_TITLE)
ERROR_NAME_RE = r"^Errore$"

# Frozen wall clock: every "Casuale" of a run uses the same seed.
FAKE_DATE = "2026-01-01 00:00:00"

# Client coordinates (left, top, width, height) of the main window's controls, its first
# client size and its size limits, the picture's margins (it is anchored to all four sides).
TXT_WIDTH, TXT_HEIGHT, TXT_TIMER = (MAIN_LAYOUT.rect(n) for n in ("txtWidth", "txtHeight",
                                                                  "txtTimer"))
BTN_CASUALE, BTN_GENERAZIONE, BTN_AVVIO, BTN_ARRESTO, BTN_INFORMAZIONI = (
    MAIN_LAYOUT.rect(n) for n in ("btnCasuale", "btnGenerazione", "btnStart", "btnArresto",
                                  "btnInformazioni"))
CLIENT_W, CLIENT_H = MAIN_LAYOUT.client_size()
MAX_CLIENT_W = MAIN_LAYOUT.number(MAIN_LAYOUT.window, "MaxWidth")
MIN_CLIENT_H = MAIN_LAYOUT.number(MAIN_LAYOUT.window, "MinHeight")
IMG_LEFT, IMG_TOP, _img_w, _img_h = MAIN_LAYOUT.rect("oImg")
IMG_RIGHT_GAP, IMG_BOTTOM_GAP = CLIENT_W - IMG_LEFT - _img_w, CLIENT_H - IMG_TOP - _img_h
# The texts the fields start with.
FIELD_TEXTS = {n: MAIN_LAYOUT.value(n, "Text") for n in ("txtWidth", "txtHeight", "txtTimer")}


def source_constant(file, name, value_re):
    """The value a constant `name` is given in the program's source file `file` (a path from
    the top of the tree)."""
    path = os.path.join(repo_root(), file)
    with open(path, encoding="utf-8") as f:
        m = re.search(r"\b" + re.escape(name) + r"\s*=\s*(" + value_re + r");", f.read())
    if not m:
        raise TestFailure(f"no {name} = ...; in {path}")
    return m.group(1)


def info_page_url():
    """The address "Informazioni" opens, as ui/MainForm.h writes it."""
    return source_constant("ui/MainForm.h", "InfoPageUrl", r'"[^"]*"')[1:-1]


def largest_client_side():
    """How wide or high a window with no limit of its own can be made: the largest X window
    less the room platform/form.cpp keeps for the window manager's frame."""
    return 32767 - int(source_constant("platform/form.cpp", "kFrameRoom", r"\d+"))


def default_board_size():
    """The columns and rows a size field that holds no number stands for (ui/MainForm.cpp)."""
    return tuple(int(source_constant("ui/MainForm.cpp", name, r"\d+"))
                 for name in ("kDefaultColumns", "kDefaultRows"))


SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "runtime error:")

# The window managers a desktop can run, and how each starts (command, environment). Chosen by
# Desktop(wm=...), else by the environment variable ORVANTO_WM, else openbox.
WINDOW_MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], {}),
    # Settings from memory: no dconf database, nothing written.
    "metacity": (["metacity", "--sm-disable", "--replace"], {"GSETTINGS_BACKEND": "memory"}),
    # xfwm4 ends at once without a D-Bus session; its settings daemon is reached through it.
    "xfwm4": (["dbus-run-session", "--", "xfwm4", "--sm-client-disable", "--compositor=off"],
              {}),
    "xfwm4-compositing": (["dbus-run-session", "--", "xfwm4", "--sm-client-disable",
                           "--compositor=on"], {}),
}
DEFAULT_WM = "openbox"


def window_manager(name=None):
    """The window manager to run: `name`, else $ORVANTO_WM, else openbox."""
    name = name or os.environ.get("ORVANTO_WM") or DEFAULT_WM
    if name not in WINDOW_MANAGERS:
        raise TestFailure(f"unknown window manager {name!r}; one of "
                          + ", ".join(WINDOW_MANAGERS))
    return name


class TestFailure(Exception):
    pass


def log(*args):
    print(*args, flush=True)


def poll_until(check, timeout, every=0.05, failure=None):
    """Calls check() every `every` s until it returns something other than None or False, and
    returns that. After `timeout` s without it: raises TestFailure(failure) if `failure` is
    given (a text, or a function giving it, called then), else returns None. check may raise
    to end the wait at once."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value is not None and value is not False:
            return value
        if time.monotonic() > deadline:
            if failure is None:
                return None
            raise TestFailure(failure() if callable(failure) else failure)
        time.sleep(every)


def tool(name):
    """Debian's ImageMagick under its own name (a plain `convert` may be a wrapper)."""
    for candidate in (name + "-im6.q16", name + "-im6", name):
        path = shutil.which(candidate)
        if path:
            return path
    raise TestFailure(f"{name} (ImageMagick) is not installed")


def require(*programs):
    missing = [p for p in programs if not shutil.which(p)]
    if missing:
        raise TestFailure("missing programs: " + ", ".join(missing) + " (run `make deps`)")


def faketime_library():
    for path in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                 "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1"):
        if os.path.exists(path):
            return path
    out = subprocess.run(["dpkg", "-L", "libfaketime"], capture_output=True, text=True,
                         timeout=10).stdout
    for line in out.splitlines():
        if line.endswith("/libfaketime.so.1"):
            return line
    raise TestFailure("libfaketime is not installed")


# ---------------------------------------------------------------------------------------------
# Pictures

class Image:
    """An RGB picture: rows of width * 3 bytes."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, x, y, width):
        i = (y * self.width + x) * 3
        return self.data[i:i + width * 3]

    def crop(self, x, y, width, height):
        return b"".join(self.row(x, y + r, width) for r in range(height))

    def region_equal(self, other, x, y, width, height):
        return self.crop(x, y, width, height) == other.crop(x, y, width, height)


def parse_ppm(raw):
    """A binary PPM (P6, maxval 255)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        start = pos
        while not raw[pos:pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise TestFailure(f"unexpected picture format {fields[0]!r} maxval {fields[3]!r}")
    width, height = int(fields[1]), int(fields[2])
    data = raw[pos + 1:pos + 1 + width * height * 3]
    if len(data) != width * height * 3:
        raise TestFailure("truncated PPM")
    return Image(width, height, data)


def load_png_rgba(path):
    """(width, height, RGBA bytes) of a PNG file, decoded by ImageMagick."""
    size = subprocess.run([tool("identify"), "-format", "%w %h", path], capture_output=True,
                          text=True, timeout=30, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run([tool("convert"), path, "-depth", "8", "rgba:-"], capture_output=True,
                         timeout=30, check=True).stdout
    if len(raw) != width * height * 4:
        raise TestFailure(f"decoding {path}: {len(raw)} bytes for {width}x{height}")
    return width, height, raw


# ---------------------------------------------------------------------------------------------
# Boards computed by the engine

class Engine:
    def __init__(self, tool_path):
        self.path = tool_path

    def boards(self, width, height, seed, first, last):
        """{generation: [row strings]} for the generations first..last."""
        out = subprocess.run([self.path, "board", str(width), str(height), str(seed), str(first),
                              str(last)], capture_output=True, text=True, timeout=120,
                             check=True).stdout
        result, current = {}, None
        for line in out.splitlines():
            if line.startswith("generation "):
                current = []
                result[int(line.split()[1])] = current
            else:
                current.append(line)
        for g, rows in result.items():
            if len(rows) != height or any(len(r) != width for r in rows):
                raise TestFailure(f"expected_board printed a malformed generation {g}")
        return result

    def board(self, width, height, seed, generation=0):
        return self.boards(width, height, seed, generation, generation)[generation]

    def find(self, board, seed, maxgen):
        """The first generation <= maxgen of the board filled from `seed` that equals `board`
        (row strings), or None."""
        out = subprocess.run([self.path, "find", str(len(board[0])), str(len(board)), str(seed),
                              str(maxgen)], input="".join(r + "\n" for r in board),
                             capture_output=True, text=True, timeout=300, check=True).stdout
        return None if out.strip() == "none" else int(out)

    def first_still(self, width, height, seed, maxgen):
        out = subprocess.run([self.path, "still", str(width), str(height), str(seed),
                              str(maxgen)], capture_output=True, text=True, timeout=300,
                             check=True).stdout.strip()
        return None if out == "none" else int(out)


BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def cell_size(columns, rows, img_w, img_h):
    return min(img_w // columns, img_h // rows)


def expected_rows(board, cs, img_w, img_h, background):
    """The oImg area as it must look: the board at cs pixels per cell from its top-left corner,
    the window background around it. Returns one bytes row per pixel row."""
    bg = bytes(background)
    rows_out = []
    pic_w = len(board[0]) * cs if board else 0
    pic_h = len(board) * cs
    if cs <= 0:
        pic_w = pic_h = 0
    black, white = bytes(BLACK) * cs, bytes(WHITE) * cs
    tail = bg * (img_w - pic_w)
    for y in range(img_h):
        if y < pic_h:
            if y % cs == 0:
                line = b"".join(black if c == "1" else white for c in board[y // cs]) + tail
            rows_out.append(line)
        else:
            rows_out.append(bg * img_w)
    return rows_out


def compare_picture(shot, origin, board, cs, img_w, img_h, background, detail=True):
    """None when the oImg area at `origin` (screen) shows exactly `board` at cs pixels per cell
    from its top-left corner, surrounded by background; else a description of what differs
    ("differs" only, when detail is False)."""
    ox, oy = origin
    want = expected_rows(board, cs, img_w, img_h, background)
    if all(shot.row(ox, oy + y, img_w) == want[y] for y in range(img_h)):
        return None
    if not detail:
        return "differs"
    bad_cells, bad_outside, first = set(), 0, None
    for y in range(img_h):
        got = shot.row(ox, oy + y, img_w)
        if got == want[y]:
            continue
        for x in range(img_w):
            if got[x * 3:x * 3 + 3] != want[y][x * 3:x * 3 + 3]:
                if first is None:
                    first = (x, y, tuple(got[x * 3:x * 3 + 3]), tuple(want[y][x * 3:x * 3 + 3]))
                if cs > 0 and x < len(board[0]) * cs and y < len(board) * cs:
                    bad_cells.add((x // cs, y // cs))
                else:
                    bad_outside += 1
    x, y, got, wanted = first
    return (f"{len(bad_cells)} of {len(board) * len(board[0]) if cs > 0 else 0} cells and "
            f"{bad_outside} pixels around the picture differ; first at picture pixel ({x},{y}): "
            f"got {got}, want {wanted}")


def read_board(shot, origin, columns, rows, cs):
    """The board shown at `origin`, read at each cell's centre; None where a centre is neither
    black nor white."""
    ox, oy = origin
    out = []
    for r in range(rows):
        line = []
        for c in range(columns):
            p = shot.pixel(ox + c * cs + cs // 2, oy + r * cs + cs // 2)
            if p == BLACK:
                line.append("1")
            elif p == WHITE:
                line.append("0")
            else:
                return None
        out.append("".join(line))
    return out


# ---------------------------------------------------------------------------------------------
# X11 through ctypes: only what no command-line tool does (close requests, a probe window).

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
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def _libxtst():
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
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

    def grab(self, left, top, width, height):
        """The screen's pixels in a rectangle, as an Image: one request, a few milliseconds
        (`import` takes a tenth of a second or more)."""
        x11 = self.x11
        image = x11.XGetImage(self.dpy, x11.XDefaultRootWindow(self.dpy), left, top, width,
                              height, 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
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
        for y in range(height):
            row = raw[y * im.bytes_per_line:y * im.bytes_per_line + width * 4]
            out = y * width * 3
            for channel in range(3):  # R, G, B from bytes 2, 1, 0
                rgb[out + channel:out + width * 3:3] = row[2 - channel::4]
        return Image(width, height, bytes(rgb))


def send_wm_delete(display_name, window):
    """Closes `window` as the user does with its title bar's button."""
    with XDisplay(display_name) as x:
        x.send_wm_delete(window)


def cpu_seconds(pid):
    """Processor time (user + system) that process `pid` has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def stop_group(proc, timeout=10):
    """Ends a process started with a session of its own, and everything in its process group
    (a member that outlived the polite request as well)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pass


# ---------------------------------------------------------------------------------------------
# The desktop, piece by piece: the X server, its window manager, the program in its sandbox,
# the fake browser, the windows and the input (xwininfo, xprop, xdotool), the screen. Desktop
# puts them together behind the calls the scenarios make.

class XServer:
    """A private Xvfb on a display number it picks itself; runs X clients on it."""

    SCREEN_W, SCREEN_H = 1280, 1024

    def __init__(self, workdir, args=(), depth=24):
        """args: more options for Xvfb (e.g. "-extension", "MIT-SHM" to start one without
        shared memory, as a remote display is); depth: bits per pixel of the screen (16 as many
        remote desktops run)."""
        self.dir = workdir
        self.args = list(args)
        self.depth = depth
        self.process = None
        self.display = None

    def start(self):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.SCREEN_W}x{self.SCREEN_H}x{self.depth}", "-nolisten", "tcp"] + self.args,
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.dir, "xvfb.log"), "wb"))
        os.close(write_fd)
        os.set_blocking(read_fd, False)
        number = bytearray()

        def told():
            if self.process.poll() is not None:
                raise TestFailure("Xvfb did not start: " + read_log(self.dir, "xvfb.log"))
            try:
                number.extend(os.read(read_fd, 64))
            except BlockingIOError:
                pass
            return number.endswith(b"\n")

        try:
            poll_until(told, 15, every=0.02,
                       failure=lambda: "Xvfb did not start: " + read_log(self.dir, "xvfb.log"))
        finally:
            os.close(read_fd)
        self.display = ":" + number.decode().strip()

    def stop(self):
        """Ends the server, and so every client left on it."""
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)
        self.process = None

    def state(self):
        """Empty while the server runs; else how it ended (for failure messages)."""
        if self.process and self.process.poll() is not None:
            return (f" (Xvfb exited with {self.process.returncode}: "
                    f"{read_log(self.dir, 'xvfb.log')})")
        return ""

    def client_env(self):
        """The environment of an X client on this display: nothing of the caller's desktop
        session (no session bus, no accessibility bridge, no preloaded library)."""
        env = dict(os.environ)
        for var in ("XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "LD_PRELOAD", "FAKETIME",
                    "GTK_MODULES", "XAUTHORITY", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            env.pop(var, None)
        env["DISPLAY"] = self.display or ""
        env["XDG_CACHE_HOME"] = os.path.join(self.dir, "cache")
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        env["NO_AT_BRIDGE"] = "1"
        env["TZ"] = "UTC"
        env["LC_ALL"] = "C.UTF-8"
        return env

    def run(self, argv, check=True, timeout=15, binary=False):
        """Runs an X client on this display; its stdout."""
        try:
            r = subprocess.run(argv, env=self.client_env(), capture_output=True,
                               timeout=timeout, text=not binary)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"{argv[0]} did not answer within {timeout} s: {argv}")
        if check and r.returncode != 0:
            raise TestFailure(f"{argv} failed ({r.returncode}): {r.stderr}")
        return r.stdout


class WindowManager:
    """One of WINDOW_MANAGERS on an X server, in a process group of its own (xfwm4 comes with a
    D-Bus daemon and a settings daemon: all end together)."""

    def __init__(self, name, server, workdir):
        self.name = window_manager(name)
        self.server, self.dir = server, workdir
        self.process = None

    def start(self):
        argv, extra = WINDOW_MANAGERS[self.name]
        env = self.server.client_env()
        env.update(extra)
        os.makedirs(env["XDG_CACHE_HOME"], exist_ok=True)
        # The window manager reads its theme from the system XDG folders: none of the private
        # ones the program gets.
        env["XDG_CONFIG_HOME"] = os.path.join(self.dir, "wm-config")
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.dir, "wm.log"), "wb"),
                                        start_new_session=True)

        def has(prop, text, wid="-root"):
            if self.process.poll() is not None:
                raise TestFailure(f"{self.name} exited ({self.process.returncode}) on "
                                  f"{self.server.display}{self.server.state()}: "
                                  + read_log(self.dir, "wm.log"))
            return text in self.server.run(["xprop", *wid.split(), prop], check=False)

        def failure(what):
            return f"{self.name} did not finish its start-up within 30 s: {what}"

        poll_until(lambda: has("_NET_SUPPORTING_WM_CHECK", "window id"), 30,
                   failure=failure("no _NET_SUPPORTING_WM_CHECK"))
        if self.name == "openbox":  # sets _NET_CLIENT_LIST at the end of its start-up
            poll_until(lambda: has("_NET_CLIENT_LIST", "window id"), 30,
                       failure=failure("no _NET_CLIENT_LIST"))
        # Managing windows is what counts: a window mapped now gets its WM_STATE from the
        # window manager once it has taken it in. openbox sets _NET_CLIENT_LIST a moment before
        # its start-up ends and drops a map request that comes in between (here about one start
        # in twenty-five): such a window stays unmapped until it is mapped again. So the probe
        # is mapped again every second until it is taken in.
        with XDisplay(self.server.display) as x:
            probe = x.map_probe_window()
            next_map = time.monotonic() + 1

            def taken_in():
                nonlocal next_map
                if has("WM_STATE", "Normal", f"-id {probe}"):
                    return True
                if time.monotonic() >= next_map:
                    x.map_window(probe)
                    next_map = time.monotonic() + 1
                return False

            poll_until(taken_in, 30, failure=failure("a window mapped was not taken in"))
            x.destroy_window(probe)

    def stop(self):
        if self.process:
            stop_group(self.process)
        self.process = None


class SlowLink:
    """A network link of `rate` bytes a second each way between a TCP display and the server
    (slow_link.py, in a process of its own): `display` is the name a client uses to reach the
    server through it."""

    def __init__(self, server, rate, workdir):
        self.server, self.rate, self.dir = server, rate, workdir
        self.process = None
        self.display = None

    def start(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slow_link.py")
        self.process = subprocess.Popen(
            [sys.executable, script, self.server.display, str(self.rate)],
            stdout=subprocess.PIPE, stderr=open(os.path.join(self.dir, "link.log"), "wb"),
            text=True)
        number = self.process.stdout.readline().strip()
        if not number.isdigit():
            raise TestFailure("the slow link did not start: " + read_log(self.dir, "link.log"))
        self.display = "127.0.0.1:" + number

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.process = None


class Program:
    """The program under test in a sandbox of its own: a frozen wall clock, private XDG folders
    and home, the sanitizers' options; its stderr kept in the work folder."""

    def __init__(self, binary, server, workdir):
        self.binary = os.path.abspath(binary)
        self.server, self.dir = server, workdir
        self.proc = None
        self.stderr_path = os.path.join(workdir, "program.stderr")
        self.display = None  # where the program reaches the server, when not directly
        self.fake_date = FAKE_DATE  # the wall clock's frozen time, and so the seed

    def _frozen_clock(self, env):
        env.update(LD_PRELOAD=faketime_library(), FAKETIME=self.fake_date,
                   FAKETIME_DONT_FAKE_MONOTONIC="1")
        return env

    def fake_seed(self):
        """time() as the program sees it under the frozen clock, computed by the same
        library with the same settings."""
        out = subprocess.run(["date", "+%s"], env=self._frozen_clock(self.server.client_env()),
                             capture_output=True, text=True, timeout=10, check=True).stdout
        return int(out) & 0xFFFFFFFF

    def start(self, extra_env=None):
        env = self._frozen_clock(self.server.client_env())
        # The sanitizer build: report, don't stop at leaks (GTK keeps its caches).
        env.update(ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:verify_asan_link_order=0",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        for d in ("data", "config", "sysdata", "sysconfig", "cache", "home"):
            os.makedirs(os.path.join(self.dir, d), exist_ok=True)
        env.update(HOME=os.path.join(self.dir, "home"),
                   XDG_DATA_HOME=os.path.join(self.dir, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                   XDG_DATA_DIRS=os.path.join(self.dir, "sysdata"),
                   XDG_CONFIG_DIRS=os.path.join(self.dir, "sysconfig"))
        # The system data folder holds nothing but the MIME database (no applications, so no
        # real browser): GdkPixbuf needs it to recognise the embedded PNG pictures.
        mime = os.path.join(self.dir, "sysdata", "mime")
        if not os.path.exists(mime) and os.path.isdir("/usr/share/mime"):
            os.symlink("/usr/share/mime", mime)
        if self.display:
            env["DISPLAY"] = self.display
        if extra_env:
            env.update(extra_env)
        # Through env (it execs): the pid is the program's own.
        self.proc = subprocess.Popen(["env", self.binary], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=open(self.stderr_path, "wb"))
        return self.proc

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass

    def stderr(self):
        return read_log(self.dir, "program.stderr")

    def sanitizer_report(self):
        """The program's stderr if it holds a sanitizer's report, else None."""
        text = self.stderr()
        return text if any(marker in text for marker in SANITIZER_MARKERS) else None


class FakeBrowser:
    """A script registered in the program's sandbox as the desktop's https handler, which logs
    how it was called."""

    def __init__(self, workdir):
        self.dir = workdir

    def install(self):
        """Makes the script the handler; returns its log's path."""
        browser_log = os.path.join(self.dir, "browser.log")
        script = os.path.join(self.dir, "fakebrowser")
        with open(script, "w") as f:
            # The program's clock is frozen: the script takes the time from an unfaked date.
            f.write("#!/bin/sh\n"
                    "t=$(env -u LD_PRELOAD -u FAKETIME date +%s.%N)\n"
                    f"printf '%s\\t%s\\t%s\\n' \"$t\" \"$#\" \"$1\" >> '{browser_log}'\n")
        os.chmod(script, 0o755)
        apps = os.path.join(self.dir, "data", "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "fakebrowser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Fake Browser\n"
                    f"Exec={script} %u\nNoDisplay=true\n"
                    "MimeType=x-scheme-handler/https;\n")
        os.makedirs(os.path.join(self.dir, "config"), exist_ok=True)
        with open(os.path.join(self.dir, "config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=fakebrowser.desktop\n")
        return browser_log

    @staticmethod
    def calls(browser_log):
        """[(time, argument count, first argument)] the script recorded."""
        try:
            with open(browser_log) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        calls = []
        for line in lines:
            t, n, arg = line.split("\t", 2)
            calls.append((float(t), int(n), arg))
        return calls


class Windows:
    """The program's windows as the X server and the window manager hold them (xdotool,
    xwininfo, xprop)."""

    def __init__(self, server, program):
        self.server, self.program = server, program

    def find_windows(self, name_re, pid=None):
        pid = self.program.proc.pid if pid is None else pid
        out = self.server.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(pid),
                               "--name", name_re], check=False)
        return [int(w) for w in out.split()]

    def wait_window(self, name_re, timeout=20):
        def found():
            proc = self.program.proc
            if proc.poll() is not None:
                raise TestFailure(f"the program exited ({proc.returncode}) "
                                  f"while waiting for {name_re}")
            wins = self.find_windows(name_re)
            return wins[0] if wins else None

        return poll_until(found, timeout, failure=lambda: f"no visible window {name_re} within "
                          f"{timeout} s" + self.server.state())

    def wait_no_window(self, name_re, timeout):
        """Time (time.monotonic) at which no visible window matches, or None on timeout."""
        def gone():
            now = time.monotonic()
            return None if self.find_windows(name_re) else now

        return poll_until(gone, timeout, every=0.03)

    def window_name(self, wid):
        return self.server.run(["xdotool", "getwindowname", str(wid)]).rstrip("\n")

    def geometry(self, wid):
        """Client area on screen: {'x','y','width','height','map'}."""
        out = self.server.run(["xwininfo", "-id", str(wid)])

        def field(label):
            m = re.search(r"^\s*" + re.escape(label) + r":\s*(.+)$", out, re.M)
            if not m:
                raise TestFailure(f"xwininfo: no {label!r}")
            return m.group(1).strip()

        return {"x": int(field("Absolute upper-left X")), "y": int(field("Absolute upper-left Y")),
                "width": int(field("Width")), "height": int(field("Height")),
                "map": field("Map State")}

    def xprop(self, wid, prop):
        return self.server.run(["xprop", "-id", str(wid), prop], check=False).strip()

    def root_prop(self, prop):
        return self.server.run(["xprop", "-root", prop], check=False).strip()

    def user_time(self, wid):
        """The X server time of the last key or button press the program handled in window
        `wid` (_NET_WM_USER_TIME, which GDK keeps on a window of its own where the window
        manager supports _NET_WM_USER_TIME_WINDOW, as metacity and xfwm4 do), or None."""
        holder = re.search(r"window id # (0x[0-9a-fA-F]+)",
                           self.xprop(wid, "_NET_WM_USER_TIME_WINDOW"))
        for w in ([int(holder.group(1), 16)] if holder else []) + [wid]:
            m = re.search(r"=\s*(\d+)", self.xprop(w, "_NET_WM_USER_TIME"))
            if m:
                return int(m.group(1))
        return None

    def focus(self):
        """The top-level window that has the keyboard focus (0: none of them)."""
        out = self.server.run(["xdotool", "getwindowfocus"], check=False).strip()
        return int(out) if out.isdigit() else 0

    def outer_rect(self, wid):
        """(left, top, width, height) on screen of the window that holds `wid` on the root
        window: its frame under a window manager that gave it one, else the window itself."""
        with XDisplay(self.server.display) as x:
            return x.outer_rect(wid)

    def frame_rect(self, wid):
        """The window with the frame the window manager announces, on screen: (left, top,
        width, height)."""
        g = self.geometry(wid)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)",
                      self.xprop(wid, "_NET_FRAME_EXTENTS"))
        left, right, top, bottom = (int(v) for v in m.groups()) if m else (0, 0, 0, 0)
        return (g["x"] - left, g["y"] - top, g["width"] + left + right,
                g["height"] + top + bottom)

    def stacking(self):
        """Managed windows, bottom to top."""
        out = self.root_prop("_NET_CLIENT_LIST_STACKING")
        return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]

    def resize(self, wid, width, height):
        self.server.run(["xdotool", "windowsize", str(wid), str(width), str(height)])


class Input:
    """The mouse and the keyboard, as a person uses them (xdotool; XTEST where timing
    matters)."""

    def __init__(self, server):
        self.server = server

    def xdotool(self, *argv, timeout=15):
        self.server.run(["xdotool", *map(str, argv)], timeout=timeout)

    def click(self, wid, x, y):
        self.xdotool("mousemove", "--window", wid, x, y, "click", 1)

    def click_control(self, wid, rect):
        left, top, width, height = rect
        self.click(wid, left + width // 2, top + height // 2)

    def park_mouse(self):
        """Out of every window, so no button is drawn highlighted."""
        self.xdotool("mousemove", 0, 0)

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
        with XDisplay(self.server.display) as x:
            before = (time.time(), time.monotonic())
            x.click()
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


class Screen:
    """What the screen shows."""

    def __init__(self, server):
        self.server = server

    def screenshot(self):
        """The whole screen (ImageMagick's import)."""
        raw = self.server.run([tool("import"), "-window", "root", "-depth", "8", "ppm:-"],
                              binary=True, timeout=30)
        return parse_ppm(raw)

    def grab(self, rect):
        """The screen within `rect` (left, top, width, height) at once, as an Image of that
        size (pixel (0, 0) is the rectangle's top-left)."""
        with XDisplay(self.server.display) as x:
            return x.grab(*rect)


def read_log(folder, name):
    """The last 4000 characters of a file in `folder`, or "" if there is none."""
    try:
        with open(os.path.join(folder, name), errors="replace") as f:
            return f.read()[-4000:]
    except OSError:
        return ""


class Desktop:
    """A private X server with a window manager (openbox, metacity or xfwm4: see
    window_manager) on which the program runs in its sandbox with a frozen wall clock. A context
    manager; its parts are `server`, `wm`, `program`, `browser`, `windows`, `input` and
    `screen`, and it answers their calls itself too (see FACADE)."""

    SCREEN_W, SCREEN_H = XServer.SCREEN_W, XServer.SCREEN_H

    def __init__(self, binary, name, wm=None, xvfb_args=(), depth=24, link_rate=None):
        """link_rate: the program reaches the server through a SlowLink of that many bytes a
        second each way, as across a network; the harness itself keeps the direct display."""
        wm = window_manager(wm)
        require("Xvfb", WINDOW_MANAGERS[wm][0][0], "xdotool", "xwininfo", "xprop")
        self.name = name
        self.dir = tempfile.mkdtemp(prefix=f"orvanto-{name}-")
        self.failed = False
        self.server = XServer(self.dir, xvfb_args, depth)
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
        if exc_type is not None:
            self.failed = True
        self.close()
        return False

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

    @property
    def binary(self):
        return self.program.binary

    @binary.setter
    def binary(self, path):  # a wrapper that runs the program (valgrind)
        self.program.binary = path


# The Desktop's own name for each call of a part: {part: {Desktop's name: the part's name}}.
FACADE = {
    "server": {"display": "display", "xvfb": "process", "x": "run",
               "server_state": "state", "_base_env": "client_env"},
    "wm": {"wm_name": "name"},
    "program": {"proc": "proc", "stderr_path": "stderr_path", "fake_seed": "fake_seed",
                "start_program": "start", "program_stderr": "stderr",
                "sanitizer_report": "sanitizer_report"},
    "browser": {"install_fake_browser": "install", "browser_calls": "calls"},
    "windows": {name: name for name in (
        "find_windows", "wait_window", "wait_no_window", "window_name", "geometry", "xprop",
        "root_prop", "user_time", "focus", "outer_rect", "frame_rect", "stacking", "resize")},
    "input": {name: name for name in (
        "click", "click_control", "park_mouse", "give_keys", "set_field", "timed_click", "key",
        "keyboard")},
    "screen": {"screenshot": "screenshot", "grab": "grab"},
}


def _forward(part, name):
    return property(lambda desktop: getattr(getattr(desktop, part), name),
                    doc=f"{part}.{name}")


for _part, _names in FACADE.items():
    for _ours, _theirs in _names.items():
        setattr(Desktop, _ours, _forward(_part, _theirs))


class WindowWatcher(threading.Thread):
    """Watches, from a thread of its own, which windows of the program are visible and which
    window has the keyboard focus: every ~40 ms it looks, so that appearing and hiding are
    timed while the scenario takes screenshots. Use as a context manager."""

    def __init__(self, desktop):
        super().__init__(daemon=True)
        self.d = desktop
        self.pid = desktop.proc.pid
        self.names = {}      # window id -> name
        # (monotonic time, frozenset of visible window names, name of the focused window:
        # None for none of the program's windows)
        self.samples = []
        self.lock = threading.Condition()
        self.stopping = False
        self.error = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        with self.lock:
            self.stopping = True
        self.join(timeout=10)
        return False

    def run(self):
        try:
            with XDisplay(self.d.display) as x:  # the focus without starting a command
                self.sample(x)
        except Exception as e:  # reported to the scenario by the next query
            with self.lock:
                self.error = e
                self.lock.notify_all()

    def sample(self, x):
        while True:
            with self.lock:
                if self.stopping:
                    return
            out = self.d.x(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                           check=False)
            now = time.monotonic()
            visible = set()
            for wid in (int(w) for w in out.split()):
                if wid not in self.names:
                    self.names[wid] = self.d.x(["xdotool", "getwindowname", str(wid)],
                                               check=False).rstrip("\n")
                visible.add(self.names[wid])
            focus = self.names.get(x.focus_within(self.names))
            with self.lock:
                self.samples.append((now, frozenset(visible), focus))
                self.lock.notify_all()
            time.sleep(0.01)

    def _wait(self, predicate, since, timeout):
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                if self.error:
                    raise TestFailure(f"window watcher: {self.error}")
                for t, visible, _ in self.samples:
                    if t >= since and predicate(visible):
                        return t
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self.lock.wait(remaining)

    def shown(self, name, since, timeout):
        """First time >= since at which a window titled `name` was seen visible, or None."""
        return self._wait(lambda v: name in v, since, timeout)

    def hidden(self, name, since, timeout):
        """First time >= since at which no window titled `name` was visible, or None."""
        return self._wait(lambda v: name not in v, since, timeout)

    def all_names(self):
        with self.lock:
            return set().union(*(v for _, v, _ in self.samples))

    def focus_taken(self, shown, keeper, since, until):
        """None when the keyboard stayed with the window titled `keeper` in every sample
        between `since` and `until` in which the window titled `shown` was visible (before
        `keeper` first had it, the window manager may not have focused anything yet: then only
        `shown` must not have it); else a description of the first sample that differs."""
        with self.lock:
            samples = [(t, focus) for t, visible, focus in self.samples
                       if since <= t <= until and shown in visible]
        kept = False
        for t, focus in samples:
            kept = kept or focus == keeper
            if focus == shown or (kept and focus != keeper):
                return (f"{t - since:.2f} s in, while {shown!r} showed, the keyboard focus was "
                        f"on {focus or 'no window of the program'}, not on {keeper!r}")
        if not kept:
            return f"{keeper!r} never had the keyboard focus while {shown!r} showed"
        return None


# ---------------------------------------------------------------------------------------------
# The title window

class SplashPicture:
    """The title picture as the window must show it: the PNG drawn unscaled at (0, 0), blended
    over the window background where it is transparent."""

    LABEL = SPLASH_LAYOUT.rect("lblVersione")  # "ver. 1.0"

    def __init__(self, png_path, background=None):
        self.width, self.height, self.rgba = load_png_rgba(png_path)
        self.background = background  # set before use where the picture is transparent

    def expected(self, x, y):
        """(colour, tolerance) at picture pixel (x, y)."""
        i = (y * self.width + x) * 4
        r, g, b, a = self.rgba[i:i + 4]
        if a == 255:
            return (r, g, b), 0
        blend = tuple((c * a + bg * (255 - a) + 127) // 255
                      for c, bg in zip((r, g, b), self.background))
        return blend, (0 if a == 0 else 2)

    def in_label(self, x, y, margin=4):
        lx, ly, lw, lh = self.LABEL
        return lx - margin <= x < lx + lw + margin and ly - margin <= y < ly + lh + margin

    def mismatches(self, shot, origin, size, step=7):
        """Sample points (every `step` pixels, the label left out) where the screen differs
        from the picture."""
        ox, oy = origin
        bad = []
        for y in range(0, min(size[1], self.height), step):
            for x in range(0, min(size[0], self.width), step):
                if self.in_label(x, y):
                    continue
                want, tol = self.expected(x, y)
                got = shot.pixel(ox + x, oy + y)
                if any(abs(a - b) > tol for a, b in zip(got, want)):
                    bad.append((x, y, got, want))
        return bad

    def label_pixels(self, shot, origin):
        """How many pixels of the label's rectangle differ from the picture under it."""
        ox, oy = origin
        lx, ly, lw, lh = self.LABEL
        count = 0
        for y in range(ly, ly + lh):
            for x in range(lx, lx + lw):
                want, tol = self.expected(x, y)
                got = shot.pixel(ox + x, oy + y)
                if any(abs(a - b) > tol + 24 for a, b in zip(got, want)):
                    count += 1
        return count


def wait_splash_drawn(d, wid, picture, timeout=3, geometry=None):
    """Reads the title window's area (`geometry` if known) from the screen until it shows the
    picture and the label; returns what it read, or raises with what differs."""
    g = geometry or d.geometry(wid)
    area = (g["x"], g["y"], g["width"], g["height"])
    last = {}

    def drawn():
        shot = d.grab(area)  # quick: the title window is up for only three seconds
        last["bad"] = bad = picture.mismatches(shot, (0, 0), area[2:])
        last["label"] = label = picture.label_pixels(shot, (0, 0))
        return shot if not bad and label >= 20 else None

    def failure():
        bad = last["bad"]
        detail = f"first at {bad[0][:2]}: got {bad[0][2]}, want {bad[0][3]}" if bad else ""
        return (f"title window: {len(bad)} sample points differ from the picture {detail}; "
                f"{last['label']} label pixels drawn")

    return poll_until(drawn, timeout, failure=failure)


# ---------------------------------------------------------------------------------------------
# Scenario bookkeeping

class Scenario:
    """Runs named steps in order and reports each; the first failing step ends the scenario
    (later steps build on the state the earlier ones left)."""

    def __init__(self, name):
        self.name = name
        self.t0 = time.monotonic()

    def step(self, title):
        log(f"[{time.monotonic() - self.t0:6.2f} s] {title}")

    def ok(self, cond, message):
        if not cond:
            raise TestFailure(message)

    def main(self, body):
        try:
            body()
        except TestFailure as e:
            log(f"FAIL {self.name}: {e}")
            return 1
        except subprocess.CalledProcessError as e:
            log(f"FAIL {self.name}: {e.cmd} -> {e.returncode}: {e.stderr}")
            return 1
        log(f"PASS {self.name} ({time.monotonic() - self.t0:.1f} s)")
        return 0


def args():
    """(program, expected_board tool) from a scenario's command line. `--wm NAME` chooses the
    window manager of every Desktop the scenario starts (as ORVANTO_WM does)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("binary", metavar="ORVANTO_BINARY")
    parser.add_argument("tool", metavar="EXPECTED_BOARD_TOOL")
    add_wm_option(parser)
    a = parser.parse_args()
    return a.binary, a.tool


def add_wm_option(parser):
    """--wm: sets ORVANTO_WM for this process, which every Desktop started without a `wm` of
    its own follows."""
    class SetWm(argparse.Action):
        def __call__(self, parser, namespace, value, option_string=None):
            os.environ["ORVANTO_WM"] = value
            setattr(namespace, self.dest, value)
    parser.add_argument("--wm", choices=sorted(WINDOW_MANAGERS), action=SetWm,
                        help=f"window manager of the private desktop (default: $ORVANTO_WM, "
                             f"else {DEFAULT_WM})")


# ---------------------------------------------------------------------------------------------
# The main window

class MainWindow:
    """The program's main window on a Desktop, and the boards it must show."""

    def __init__(self, desktop, engine, seed):
        self.d, self.engine, self.seed = desktop, engine, seed
        self.wid = None
        self.shown_at = None
        self.background = None

    def close(self, sc, timeout=15):
        """Closes the window as a person does, through the window manager: the program must end
        with exit code 0 and no sanitizer report."""
        send_wm_delete(self.d.display, self.wid)
        check_exit_and_sanitizers(self.d, sc, timeout)

    def answer_continua(self, sc, dialog, shown, stepped):
        """Return on the error report `dialog` (its one button, Continua): the report closes,
        the program goes on showing the board `shown`, and Generazione steps it to `stepped`."""
        d = self.d
        d.key(dialog, "Return")
        sc.ok(d.wait_no_window(ERROR_NAME_RE, 10) is not None,
              "the error report is still open 10 s after Return")
        sc.ok(d.proc.poll() is None, f"Return on the error report ended the program "
              f"({d.proc.returncode})")
        self.wait_picture(shown, "after Continua")
        self.click(BTN_GENERAZIONE)
        self.wait_picture(stepped, "Generazione after Continua")
        check_no_sanitizer_report(d, sc)

    def wait_shown(self, timeout=30):
        self.wid = self.d.wait_window(MAIN_NAME_RE, timeout)
        self.shown_at = time.monotonic()
        return self.wid

    def geometry(self):
        return self.d.geometry(self.wid)

    def _map_state(self):
        return self.d.x(["xwininfo", "-id", str(self.wid)])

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

    def picture_area(self, geometry=None):
        """oImg on screen: (left, top, width, height), following its four anchors."""
        g = geometry or self.geometry()
        return (g["x"] + IMG_LEFT, g["y"] + IMG_TOP, g["width"] - IMG_LEFT - IMG_RIGHT_GAP,
                g["height"] - IMG_TOP - IMG_BOTTOM_GAP)

    def read_background(self, shot=None):
        """The window background, where no control is: just inside the client's top-left."""
        g = self.geometry()
        x, y = g["x"] + 2, g["y"] + 2
        self.background = shot.pixel(x, y) if shot else self.d.grab((x, y, 1, 1)).pixel(0, 0)
        return self.background

    def click(self, rect):
        self.d.click_control(self.wid, rect)

    def set_field(self, rect, text):
        self.d.set_field(self.wid, rect, text)

    def shows(self, shot, board, detail=False, area=None):
        """None when the picture area shows `board` (None or []: nothing) fitted as the program
        fits it, else what differs."""
        left, top, w, h = area or self.picture_area()
        if not board:
            return compare_picture(shot, (left, top), [], 0, w, h, self.background, detail)
        cs = cell_size(len(board[0]), len(board), w, h)
        return compare_picture(shot, (left, top), board, cs, w, h, self.background, detail)

    def wait_picture(self, board, what, timeout=15):
        """Polls screenshots until the picture area shows `board`; returns the screenshot."""
        area = self.picture_area()
        last = []

        def shown():
            last[:] = [self.d.screenshot()]
            if self.shows(last[0], board, area=area) is None:
                return last[0]
            if self.d.proc.poll() is not None:
                raise TestFailure(f"{what}: the program exited ({self.d.proc.returncode})")
            return None

        return poll_until(shown, timeout, every=0.1, failure=lambda: (
            f"{what}: after {timeout} s the picture still differs: "
            + self.shows(last[0], board, detail=True, area=area)))

    def picture_bytes(self, shot=None, exclude=None):
        """The picture area's pixels; those inside `exclude` (a screen rectangle left, top,
        width, height: another window over it) are left out."""
        left, top, w, h = self.picture_area()
        shot = shot or self.d.screenshot()
        if not exclude:
            return shot.crop(left, top, w, h)
        ex, ey, ew, eh = exclude
        rows = []
        for y in range(top, top + h):
            row = shot.row(left, y, w)
            if ey <= y < ey + eh:
                a = min(max(ex - left, 0), w)
                b = min(max(ex + ew - left, 0), w)
                row = row[:a * 3] + row[b * 3:]
            rows.append(row)
        return b"".join(rows)

    def stays(self, reference, seconds, what, exclude=None):
        """Fails if the picture area differs from `reference` (picture_bytes with the same
        `exclude`) at any screenshot taken during the next `seconds`."""
        if poll_until(lambda: self.picture_bytes(exclude=exclude) != reference, seconds, 0.1):
            raise TestFailure(f"{what}: the picture changed")

    def wait_change(self, reference, timeout, what, exclude=None):
        """Polls until the picture area differs from `reference` (picture_bytes with the same
        `exclude`); returns the new bytes."""
        def changed():
            now = self.picture_bytes(exclude=exclude)
            return now if now != reference else None

        return poll_until(changed, timeout,
                          failure=f"{what}: the picture did not change within {timeout} s")

    def stopped_generation(self, columns, rows, maxgen, what, timeout=60):
        """The generation <= maxgen of a columns x rows board from this window's seed that a
        stopped run left on screen: read off the picture and found by the engine, the same at
        two screenshots in a row (pictures sent before the stop may still be on their way, as
        across a network)."""
        area = self.picture_area()
        cs = cell_size(columns, rows, area[2], area[3])
        last = [None]

        def settled():
            board = read_board(self.d.screenshot(), area[:2], columns, rows, cs)
            found = self.engine.find(board, self.seed, maxgen) if board else None
            seen, last[0] = last[0], found
            return found if found is not None and found == seen else None

        return poll_until(settled, timeout, every=0.2, failure=(
            f"{what}: the picture is no generation up to {maxgen}, or it kept changing"))

    def settled_generation(self, boards, what, timeout=15):
        """Waits until the picture shows one of `boards` ({generation: board}, all of one size)
        and still shows it at the next screenshot; returns that generation."""
        index = {}
        for g in sorted(boards, reverse=True):
            index["\n".join(boards[g])] = g  # the earliest generation wins
        some = next(iter(boards.values()))
        columns, rows = len(some[0]), len(some)
        area = self.picture_area()
        cs = cell_size(columns, rows, area[2], area[3])
        last = [None]

        def settled():
            shot = self.d.screenshot()
            seen = read_board(shot, area[:2], columns, rows, cs)
            found = index.get("\n".join(seen)) if seen else None
            if found is not None and self.shows(shot, boards[found], area=area) is not None:
                found = None
            if found is not None and found == last[0]:
                return found
            last[0] = found
            return None

        return poll_until(settled, timeout, every=0.15, failure=(
            f"{what}: the picture is none of generations {min(boards)}..{max(boards)}, or it "
            "kept changing"))


def start_main(d, tool_path, extra_env=None, wait_title_gone=True):
    """Starts the program; returns its MainWindow once the title window has gone (it would
    cover the board) and the background colour is known."""
    engine = Engine(tool_path)
    seed = d.fake_seed()
    d.start_program(extra_env)
    w = MainWindow(d, engine, seed)
    w.wait_shown()
    if wait_title_gone:
        # It appears just after the main window: first see it, then see it go.
        poll_until(lambda: bool(d.find_windows(SPLASH_NAME_RE)), 5, every=0.03)
        if d.wait_no_window(SPLASH_NAME_RE, 15) is None:
            raise TestFailure("the title window is still up 15 s after start")
        d.park_mouse()
        w.read_background()
    return w


def check_exit_and_sanitizers(d, sc, timeout=15):
    """After the program was asked to end: exit code 0 and no sanitizer report."""
    try:
        code = d.proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"the program did not exit within {timeout} s")
    sc.ok(code == 0, f"exit code {code}, expected 0")
    report = d.sanitizer_report()
    sc.ok(report is None, "sanitizer report:\n" + (report or ""))


def check_no_sanitizer_report(d, sc):
    report = d.sanitizer_report()
    sc.ok(report is None, "sanitizer report:\n" + (report or ""))
