"""What the harness finds on this machine: the source tree it belongs to, the programs it runs
and the frozen clock's library."""

import os
import shutil
import subprocess

from .report import TestFailure


def repo_root():
    return os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         "..", "..", ".."))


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
