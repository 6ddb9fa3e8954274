"""The window managers a desktop can run, and one of them running on a private X server."""

import contextlib
import os
import signal
import subprocess
import threading
import time

from .polling import poll_until
from .processes import session_members
from .report import TestFailure, read_log
from .xlib import XDisplay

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


def stop_group(proc, timeout=10):
    """Ends a process started with a session of its own, and everything in its process group
    (a member that outlived the polite request as well); returns once no process of the session
    is left. The members end after the leader (xfwm4 a moment after dbus-run-session)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pass
    if poll_until(lambda: not session_members(proc.pid), timeout) is None:
        for pid in session_members(proc.pid):  # one that left the group, or would not end
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)


class WindowManager:
    """One of WINDOW_MANAGERS on an X server, in a process group of its own (xfwm4 comes with a
    D-Bus daemon and a settings daemon: all end together)."""

    def __init__(self, name, server, workdir):
        self.name = window_manager(name)
        self.server, self.dir = server, workdir
        self.process = None
        self.resume = None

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

    def pids(self):
        """Every process of the window manager's session while it runs: with xfwm4, its D-Bus
        daemon and settings daemon as well, which serve it alone."""
        return session_members(self.process.pid) if self.process else []

    def hold_up(self, seconds):
        """What a busy machine does to the window manager: from now on it gets no processor for
        `seconds`, and the caller goes on meanwhile."""
        pids = self.pids()
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)
        self.resume = threading.Timer(seconds, go_on, [pids])
        self.resume.start()

    def stop(self):
        if self.resume:
            self.resume.cancel()
            go_on(self.pids())
            self.resume = None
        if self.process:
            stop_group(self.process)
        self.process = None


def go_on(pids):
    for pid in pids:
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGCONT)
