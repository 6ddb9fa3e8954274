"""How a scenario tells what happened: the failure it raises, the lines it prints, and the tails
of the work files it quotes when something went wrong."""

import os


class TestFailure(Exception):
    pass


class Skip(Exception):
    """Raised where a scenario cannot run on this machine (a limit it cannot set up): reported
    as skipped, with the reason, never as a pass."""


def log(*args):
    print(*args, flush=True)


def read_log(folder, name):
    """The last 4000 characters of a file in `folder`, or "" if there is none."""
    try:
        with open(os.path.join(folder, name), errors="replace") as f:
            return f.read()[-4000:]
    except OSError:
        return ""
