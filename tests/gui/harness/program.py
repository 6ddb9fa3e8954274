"""The program under test in its sandbox: started with a frozen wall clock and private folders,
ended, and judged by its exit code and by what the sanitizers wrote on its stderr."""

import os
import subprocess

from .host import faketime_library
from .processes import running
from .report import TestFailure, read_log

# Frozen wall clock: every "Casuale" of a run uses the same seed.
FAKE_DATE = "2026-01-01 00:00:00"

# Each click a button takes goes to stderr, kept in the work folder when a test fails: a click
# that showed nothing on screen either never reached the program or was not handled, and this
# tells which. Every test traces them.
TRACE_INPUT = {"G_MESSAGES_DEBUG": "orvanto-input"}
# For the tests of what the picture shows: beside the clicks, what the picture control does
# (exposes, frames made and sent, visibility). Not for runs: a line a generation would cost
# their pace.
TRACE_PICTURE = {"G_MESSAGES_DEBUG": "orvanto-picture " + TRACE_INPUT["G_MESSAGES_DEBUG"]}

SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "runtime error:")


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
        env.update(TRACE_INPUT)
        if extra_env:
            env.update(extra_env)
        # Through env (it execs): the pid is the program's own.
        self.proc = subprocess.Popen(["env", self.binary], env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL,
                                     stderr=open(self.stderr_path, "wb"))
        return self.proc

    def pids(self):
        """The program's process while it runs: [pid], else []."""
        return running(self.proc)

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

    def check_no_sanitizer_report(self):
        report = self.sanitizer_report()
        if report is not None:
            raise TestFailure("sanitizer report:\n" + report)

    def check_clean_exit(self, timeout=15):
        """After the program was asked to end: it ends with exit code 0 and no sanitizer
        report."""
        try:
            code = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure(f"the program did not exit within {timeout} s")
        if code != 0:
            raise TestFailure(f"exit code {code}, expected 0")
        self.check_no_sanitizer_report()
