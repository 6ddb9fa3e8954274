"""Waiting for the desktop: every wait looks again and again until what it waits for is there,
and gives up after a timeout."""

import time

from .report import TestFailure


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
