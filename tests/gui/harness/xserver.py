"""Private X servers for one desktop: a plain Xvfb, or Xephyr monitors side by side on an Xvfb
of its own; the environment their clients run in; and a slow network link to one (slow_link.py
in a process of its own) for a program that should reach it as across a network."""

import os
import re
import subprocess
import sys

from .polling import poll_until
from .processes import running
from .report import TestFailure, read_log


def start_server(argv, env, log_path, what):
    """Starts the X server `argv` (without its -displayfd option), which picks a free display
    number itself and says it when it takes connections (-displayfd: no lock files to guess
    from, no race with another server starting). Returns (process, ":N")."""
    read_fd, write_fd = os.pipe()
    process = subprocess.Popen([argv[0], "-displayfd", str(write_fd)] + argv[1:], env=env,
                               pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                               stderr=open(log_path, "wb"))
    os.close(write_fd)
    os.set_blocking(read_fd, False)
    number = bytearray()

    def failure():
        return f"{what} did not start: " + read_log(*os.path.split(log_path))

    def told():
        if process.poll() is not None:
            raise TestFailure(failure())
        try:
            number.extend(os.read(read_fd, 64))
        except BlockingIOError:
            pass
        return number.endswith(b"\n")

    try:
        poll_until(told, 15, every=0.02, failure=failure)
    except BaseException:
        process.kill()
        process.wait(timeout=10)
        raise
    finally:
        os.close(read_fd)
    return process, ":" + number.decode().strip()


class XServer:
    """A private Xvfb on a display number it picks itself; runs X clients on it."""

    SCREEN_W, SCREEN_H = 1280, 1024
    NAME = "Xvfb"

    def __init__(self, workdir, args=(), depth=24, size=(SCREEN_W, SCREEN_H), log="xvfb.log"):
        """args: more options for Xvfb (e.g. "-extension", "MIT-SHM" to start one without
        shared memory, as a remote display is); depth: bits per pixel of the screen (16 as many
        remote desktops run); size: the screen's (width, height); log: its stderr's file in
        the work folder."""
        self.dir, self.log = workdir, log
        self.args = list(args)
        self.depth = depth
        self.size = size
        self.process = None
        self.display = None

    def start(self):
        width, height = self.size
        self.process, self.display = start_server(
            ["Xvfb", "-screen", "0", f"{width}x{height}x{self.depth}", "-nolisten", "tcp"]
            + self.args, None, os.path.join(self.dir, self.log), self.NAME)

    def pids(self):
        """The server's process while it runs: [pid], else []."""
        return running(self.process)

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
            return (f" ({self.NAME} exited with {self.process.returncode}: "
                    f"{read_log(self.dir, self.log)})")
        return ""

    def monitors(self):
        """The monitors as GDK 2 finds them on this server: [(left, top, width, height)], the
        first monitor first. GDK asks RandR first (Xvfb's reports one output, the screen) and
        reads Xinerama's heads only from a server without RandR."""
        out = self.run(["xdpyinfo", "-ext", "XINERAMA"])
        if re.search(r"^\s+RANDR$", out, re.M):
            return [(0, 0, *self.size)]
        heads = re.findall(r"head #\d+: (\d+)x(\d+) @ (\d+),(\d+)", out)
        return [(int(x), int(y), int(w), int(h)) for w, h, x, y in heads]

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


class XephyrServer(XServer):
    """Monitors side by side, left to right, their tops in line: a private Xephyr with one
    screen a monitor, joined into one by Xinerama, drawing into windows on a private Xvfb (the
    host) large enough for all of them. Xvfb alone cannot be this desktop: its own Xinerama
    puts every screen at 0,0 and its RandR reports one output. The clients see the Xephyr
    (`display`, `run`, `client_env`); the host is no one's business but this server's."""

    NAME = "Xephyr"

    def __init__(self, workdir, monitors, args=(), depth=24):
        """monitors: their sizes, [(width, height)] left to right; args: more options for
        Xephyr."""
        self.layout, left = [], 0  # where each monitor lies: (left, top, width, height)
        for width, height in monitors:
            self.layout.append((left, 0, width, height))
            left += width
        super().__init__(workdir, args, depth, (left, max(h for _, h in monitors)),
                         "xephyr.log")
        self.host = XServer(workdir, depth=depth, size=self.size, log="host-xvfb.log")

    def start(self):
        self.host.start()
        # Each screen's window on the host where its monitor lies on the desktop: the host's
        # own screen then looks as the desktop does, for a person who looks into a failure.
        screens = [a for left, top, width, height in self.layout
                   for a in ("-screen", f"{width}x{height}+{left}+{top}x{self.depth}")]
        # Without RandR: with it GDK 2 asks RandR first, finds one output and so one monitor.
        try:
            self.process, self.display = start_server(
                ["Xephyr", "+xinerama", *screens, "-extension", "RANDR", "-nolisten", "tcp"]
                + self.args,
                self.host.client_env(), os.path.join(self.dir, self.log), self.NAME)
        except BaseException:
            self.host.stop()
            raise
        # The monitors are what the scenarios judge windows by: GDK must find them as laid out.
        found = self.monitors()
        if found != self.layout:
            self.stop()
            raise TestFailure(f"Xephyr on {self.display} shows the monitors {found}, not "
                              f"{self.layout}")

    def pids(self):
        """Xephyr's process and its host's: both draw every picture."""
        return super().pids() + self.host.pids()

    def stop(self):
        """Ends Xephyr, and so every client left on it, then its host."""
        super().stop()
        self.host.stop()

    def state(self):
        return super().state() or self.host.state()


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

    def pids(self):
        """The link's relay process while it runs: [pid], else []."""
        return running(self.process)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        self.process = None
