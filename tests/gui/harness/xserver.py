"""A private X server (Xvfb) for one desktop, the environment its clients run in, and a slow
network link to it (slow_link.py in a process of its own) for a program that should reach it
as across a network."""

import os
import subprocess
import sys

from .polling import poll_until
from .report import TestFailure, read_log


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
