"""A watch kept on the program's windows from a thread of its own, so that when a window
appears or hides, and where the keyboard focus is meanwhile, is timed while the scenario does
something else."""

import threading
import time

from .report import TestFailure
from .xlib import XDisplay


class WindowWatcher(threading.Thread):
    """Watches, from a thread of its own, which windows of the program are visible and which
    window has the keyboard focus: every ~40 ms it looks, so that appearing and hiding are
    timed while the scenario takes screenshots. Use as a context manager."""

    def __init__(self, desktop):
        super().__init__(daemon=True)
        self.server = desktop.server
        self.pid = desktop.program.proc.pid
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
            with XDisplay(self.server.display) as x:  # the focus without starting a command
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
            out = self.server.run(["xdotool", "search", "--onlyvisible", "--pid",
                                   str(self.pid)], check=False)
            now = time.monotonic()
            visible = set()
            for wid in (int(w) for w in out.split()):
                if wid not in self.names:
                    self.names[wid] = self.server.run(["xdotool", "getwindowname", str(wid)],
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
