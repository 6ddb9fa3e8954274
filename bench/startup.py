#!/usr/bin/env python3
"""Start-up against a bare GTK 2 window: the time from starting the program to its main window
on screen with every caption drawn, and the memory it then holds, for the program and for
bare_window (the same size, the same five buttons and three fields with their labels, in plain
GTK 2), started alternately on a private Xvfb, without a window manager and under openbox.

The end mark is read off the screen: the strip of the window that holds the labels, fields and
buttons, grabbed every couple of milliseconds until it shows what it shows once settled, but
for a focus mark (which may come and go: a window manager gives the focus a moment after the
window shows, and without one the focus follows the mouse, which the title window comes to lie
under). Mapped is not painted: a window only mapped shows its background. The processor time
the program has used by then is read from /proc (on a busy machine the wall clock stretches,
the processor time hardly), and its memory,
resident (VmRSS) and proportional (Pss, shared pages divided among the processes that map
them), and the resident memory again a little later, once what a program does after its first
drawing is done (the program's title window is up by then).

    PYTHONPATH=tests/gui python3 bench/startup.py [--runs N] [--wm none|openbox] ORVANTO BARE"""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from harness import CLIENT_W, MAIN_NAME_RE, TestFailure, poll_until, require
from harness.window_manager import WindowManager
from harness.xlib import XDisplay
from harness.xserver import XServer

STRIP_HEIGHT = 60   # the client area's rows above the board: every label, field and button
SETTLE = 1.0        # seconds after its window is found by which a program has drawn it all
DRAWN_TIMEOUT = 10  # seconds a start may take at most
POLL = 0.002        # seconds between two looks at the screen
STRAY = 600         # bytes of colour that may differ from the settled strip
LATER = 0.5         # seconds after the drawing at which the memory is read again
DESKTOPS = ("none", "openbox")


class Screen:
    """One rectangle of the screen, read raw (one request, no conversion: well under a
    millisecond for the strip)."""

    def __init__(self, x, rect):
        self.x, self.rect = x, rect

    def grab(self):
        x11, dpy = self.x.x11, self.x.dpy
        left, top, width, height = self.rect
        image = x11.XGetImage(dpy, x11.XDefaultRootWindow(dpy), left, top, width, height,
                              0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            raise TestFailure(f"XGetImage of {self.rect} failed")
        try:
            return ctypes.string_at(image.contents.data,
                                    image.contents.bytes_per_line * height)
        finally:
            x11.XFree(image.contents.data)
            x11.XFree(image)


class Drawn:
    """Whether a grab of the strip shows it drawn: all but STRAY bytes of colour as in `settled`
    (a focus mark, dark where it was light, is some 130 pixels of 3 bytes; a strip not yet drawn
    differs in thousands). Whole integers: a look costs about a millisecond."""

    def __init__(self, settled):
        self.colour = int.from_bytes(b"\xff\xff\xff\x00" * (len(settled) // 4), "little")
        self.settled = int.from_bytes(settled, "little") & self.colour
        self.size = len(settled)

    def __call__(self, shot):
        differ = (int.from_bytes(shot, "little") & self.colour) ^ self.settled
        return self.size - differ.to_bytes(self.size, "little").count(0) <= STRAY


def processor_ms(pid):
    """Milliseconds process `pid` has run on a processor so far (the scheduler's own count, to
    the nanosecond: unlike the wall clock, a busy machine hardly changes it)."""
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0]) / 1e6


def memory(pid):
    """(VmRSS, Pss) of process `pid`, in MiB."""
    def field(path, name):
        with open(path) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1]) / 1024
        raise TestFailure(f"no {name} in {path}")

    return field(f"/proc/{pid}/status", "VmRSS"), field(f"/proc/{pid}/smaps_rollup", "Pss")


class Contender:
    """A program started again and again on one display, in the same environment as the other
    one, and timed to its window drawn."""

    def __init__(self, name, binary, server, workdir):
        self.name, self.binary, self.server = name, os.path.abspath(binary), server
        self.env = server.client_env()
        home = os.path.join(workdir, "home")
        os.makedirs(home, exist_ok=True)
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"))
        self.proc = None
        self.strip = None      # (left, top, width, height) on screen
        self.settled = None    # the strip's pixels once drawn
        self.drawn = None      # whether a grab shows it drawn (Drawn)
        self.times, self.cpu, self.rss, self.pss, self.later = [], [], [], [], []

    def start(self):
        self.proc = subprocess.Popen([self.binary], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
        if self.proc:
            self.proc.wait(timeout=10)
        self.proc = None

    def window(self):
        out = self.server.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                               str(self.proc.pid), "--name", MAIN_NAME_RE], check=False)
        return int(out.split()[0]) if out.split() else None

    def calibrate(self, x):
        """Starts the program once: where its strip lies and how it looks drawn."""
        self.start()
        try:
            wid = poll_until(self.window, DRAWN_TIMEOUT,
                             failure=f"{self.name}: no window within {DRAWN_TIMEOUT} s")
            time.sleep(SETTLE)
            g = self.server.run(["xwininfo", "-id", str(wid)])
            left = int(g.split("Absolute upper-left X:")[1].split()[0])
            top = int(g.split("Absolute upper-left Y:")[1].split()[0])
            self.strip = (left, top, CLIENT_W, STRIP_HEIGHT)
            self.settled = Screen(x, self.strip).grab()
            self.drawn = Drawn(self.settled)
        finally:
            self.stop()
        wait_cleared(Screen(x, self.strip), self.drawn, self.name)

    def measure(self, x):
        """One start: its time to the strip drawn (ms), and its memory then."""
        screen = Screen(x, self.strip)
        begun = time.monotonic()
        self.start()
        try:
            while not self.drawn(screen.grab()):
                if self.proc.poll() is not None:
                    raise TestFailure(f"{self.name} exited ({self.proc.returncode})")
                if time.monotonic() - begun > DRAWN_TIMEOUT:
                    raise TestFailure(f"{self.name}: not drawn within {DRAWN_TIMEOUT} s")
                time.sleep(POLL)
            drawn = time.monotonic()
            cpu = processor_ms(self.proc.pid)
            rss, pss = memory(self.proc.pid)
            time.sleep(LATER)
            later = memory(self.proc.pid)[0]
        finally:
            self.stop()
        self.times.append(1000 * (drawn - begun))
        self.cpu.append(cpu)
        self.rss.append(rss)
        self.pss.append(pss)
        self.later.append(later)
        wait_cleared(screen, self.drawn, self.name)


def wait_cleared(screen, drawn, name):
    """Until the window is gone from the screen, so that the next start is seen from nothing."""
    poll_until(lambda: not drawn(screen.grab()), 10,
               failure=f"{name}'s window stays on screen after it ended")


def bench(desktop, orvanto, bare, runs):
    workdir = tempfile.mkdtemp(prefix="orvanto-startup-")
    server = XServer(workdir)
    wm = WindowManager(desktop, server, workdir) if desktop != "none" else None
    try:
        server.start()
        if wm:
            wm.start()
        contenders = [Contender("bare window", bare, server, workdir),
                      Contender("Orvanto", orvanto, server, workdir)]
        with XDisplay(server.display) as x:
            for c in contenders:
                c.calibrate(x)
                c.measure(x)  # a first start warms the caches; not counted
                for figures in (c.times, c.cpu, c.rss, c.pss, c.later):
                    figures.clear()
            for _ in range(runs):
                for c in contenders:
                    c.measure(x)
    finally:
        if wm:
            wm.stop()
        server.stop()
        shutil.rmtree(workdir, ignore_errors=True)
    return contenders


def report(desktop, contenders, runs):
    alike = contenders[0].settled == contenders[1].settled
    print(f"start-up to the window drawn, {'no window manager' if desktop == 'none' else desktop}"
          f", median of {runs} starts each"
          + ("" if alike else " (the two strips are not alike to the pixel)"))
    print(f"  {'':12} {'ms':>7} {'CPU ms':>7} {'VmRSS MiB':>10} {'Pss MiB':>8}   "
          f"VmRSS {LATER:g} s later")
    medians = {}
    for c in contenders:
        medians[c.name] = [statistics.median(v)
                           for v in (c.times, c.cpu, c.rss, c.pss, c.later)]
        ms, cpu, rss, pss, later = medians[c.name]
        print(f"  {c.name:12} {ms:7.1f} {cpu:7.1f} {rss:10.1f} {pss:8.1f}   {later:5.1f}")
    r = [a / b for a, b in zip(medians["Orvanto"], medians["bare window"])]
    print(f"  {'ratio':12} {r[0]:7.2f} {r[1]:7.2f} {r[2]:10.2f} {r[3]:8.2f}   {r[4]:5.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("orvanto")
    parser.add_argument("bare")
    parser.add_argument("--runs", type=int, default=8, help="starts of each program")
    parser.add_argument("--wm", choices=DESKTOPS, action="append",
                        help="the desktops to measure on (default: both)")
    a = parser.parse_args()
    require("Xvfb", "xdotool", "xwininfo", "xprop", *(("openbox",) if "openbox" in (
        a.wm or DESKTOPS) else ()))
    try:
        for desktop in a.wm or DESKTOPS:
            report(desktop, bench(desktop, a.orvanto, a.bare, a.runs), a.runs)
    except TestFailure as e:
        print(f"startup: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
