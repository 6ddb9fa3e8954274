#!/usr/bin/env python3
"""The program's GUI path under valgrind's memcheck: start-up with the title window, a fill, a
step, a short run, Informazioni with a desktop browser, closing the window. No invalid access,
no use of uninitialised memory, no definite or possible leak: valgrind's exit code must be 0
(it is 42 on any of those). The toolkit's own start-up caches are suppressed by GLib's file and
tools/valgrind-gtk.supp; nothing of ours is.

    PYTHONPATH=tests/gui python3 tests/stress/valgrind_gui.py ORVANTO EXPECTED_BOARD

The program is best built with -g (RelWithDebInfo). Everything is ~7 times slower under
valgrind: the timeouts are generous."""

import os
import subprocess
import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI,
                     FIRST_BOARD, TXT_TIMER, TestFailure, log, poll_until, repo_root, run_scenario,
                     send_wm_delete)

SLOW = 120  # seconds for anything that takes a moment without valgrind


def glib_suppressions():
    # Named with this machine's architecture: beside the arm64 one for the cross build, the bare
    # package name is ambiguous to dpkg.
    arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          timeout=30).stdout.strip()
    out = subprocess.run(["dpkg", "-L", "libglib2.0-dev:" + arch], capture_output=True, text=True,
                         timeout=30).stdout
    for line in out.splitlines():
        if line.endswith("/glib.supp"):
            return line
    raise TestFailure("GLib's valgrind suppressions (libglib2.0-dev) are not installed")


def wait_fill(w, since):
    """The seed of the first fill the picture shows: the wall-clock second at which the program
    handled the click, so one of the seconds from `since` on."""
    boards = {}

    def shown_seed():
        for second in range(since, int(time.time()) + 1):
            if second not in boards:
                boards[second] = w.engine.board(*FIRST_BOARD, second & 0xFFFFFFFF)
        shot = w.screenshot()
        for second, board in boards.items():
            if w.shows(shot, board) is None:
                return second & 0xFFFFFFFF
        return None

    return poll_until(shown_seed, SLOW, every=0.2,
                      failure=lambda: "Casuale: the picture shows none of the fills of the "
                      f"seconds {since}..{max(boards)}")


def body(sc, w):
    d = w.d
    binary = os.path.abspath(sc.options.binary)
    vlog = os.path.join(d.dir, "valgrind.log")
    ours = os.path.join(repo_root(), "tools", "valgrind-gtk.supp")
    # valgrind runs the program in its own process: the pid stays the program's.
    wrapper = os.path.join(d.dir, "under-valgrind")
    with open(wrapper, "w") as f:
        # The real clock: the preloaded fake one is itself not clean under memcheck.
        f.write("#!/bin/sh\n"
                "unset LD_PRELOAD FAKETIME\n"
                "exec valgrind --tool=memcheck --leak-check=full "
                "--show-leak-kinds=definite,possible "
                "--errors-for-leak-kinds=definite,possible --error-exitcode=42 "
                # Opening the browser forks: the child's exit is not the program's.
                "--child-silent-after-fork=yes "
                f"--num-callers=40 --suppressions='{glib_suppressions()}' "
                f"--suppressions='{ours}' --log-file='{vlog}' '{binary}'\n")
    os.chmod(wrapper, 0o755)
    d.program.binary = wrapper
    d.browser.install()
    t0 = time.monotonic()

    sc.step("start-up under valgrind: the main window, the title window comes and goes")
    w.launch(extra_env={"G_SLICE": "always-malloc", "G_DEBUG": "gc-friendly"})
    w.wait_shown(SLOW)
    w.splash.wait_shown(SLOW)
    w.splash.wait_gone(SLOW, "start")
    sc.step(f"  main window and title window done {time.monotonic() - t0:.1f} s after start")
    w.read_background()

    sc.step("Casuale, Generazione")
    before = int(time.time())
    w.click(BTN_CASUALE)
    seed = wait_fill(w, before)
    boards = w.engine.boards(*FIRST_BOARD, seed, 0, 1)
    w.click(BTN_GENERAZIONE)
    w.wait_picture(boards[1], "Generazione", timeout=SLOW)

    sc.step("a 20 ms run, then Arresto")
    w.set_field(TXT_TIMER, "20")
    w.click(BTN_AVVIO)
    w.wait_change(w.picture_bytes(), SLOW, "the run")
    time.sleep(1)
    w.click(BTN_ARRESTO)

    sc.step("Informazioni: the title window, then the browser")
    w.click(BTN_INFORMAZIONI)
    poll_until(d.browser.calls, SLOW, every=0.2,
               failure=f"the browser was not called within {SLOW} s")
    w.splash.wait_gone(SLOW, "Informazioni")

    sc.step("closing the window: valgrind's verdict")
    send_wm_delete(d.server.display, w.wid)
    try:
        code = d.program.proc.wait(timeout=SLOW * 2)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"the program did not end within {SLOW * 2} s of the close")
    with open(vlog, errors="replace") as f:
        text = f.read()
    summary = [line.split("== ", 1)[-1] for line in text.splitlines()
               if any(k in line for k in ("ERROR SUMMARY", "definitely lost", "indirectly lost",
                                          "possibly lost", "still reachable", "suppressed:"))]
    for line in summary:
        log("  " + line)
    log(f"  valgrind run: {time.monotonic() - t0:.1f} s, exit code {code}")
    if code != 0:
        d.failed = True  # keeps the log
        raise TestFailure(f"valgrind exit code {code} (42: errors or leaks); the report:\n"
                          f"{text[-30000:]}")
    sc.ok("ERROR SUMMARY: 0 errors" in text, "valgrind reported errors")


if __name__ == "__main__":
    sys.exit(run_scenario("valgrind", body, start=False))
