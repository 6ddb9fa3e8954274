"""The program's windows as the X server and the window manager hold them: found by title,
waited for, measured, and their properties read (xdotool, xwininfo, xprop)."""

import re
import time

from .polling import poll_until
from .report import TestFailure
from .xlib import XDisplay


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
