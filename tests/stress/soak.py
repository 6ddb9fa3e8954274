#!/usr/bin/env python3
"""Soak: the board that fills the whole picture (874 x 607 cells of 1 px) run at 1 ms for
--minutes, with the program's resident memory (VmRSS) sampled every few seconds. After the
warm-up its growth must stay within --limit-kib: a generation, a paint or a timer tick that kept
even a few bytes would add up to more over hundreds of thousands of them. The X server's memory
is shown beside it (pixmaps or GCs the program forgot would pile up there).

    soak.py [--minutes M] [--warmup S] [--every S] [--limit-kib K] [--wm WM] ORVANTO"""

import argparse
import sys
import time

from harness import (BTN_AVVIO, BTN_CASUALE, MAIN_LAYOUT, TXT_HEIGHT, TXT_TIMER, TXT_WIDTH,
                     Desktop, MainWindow, Scenario, TestFailure, add_wm_option, cpu_seconds, log)

COLUMNS, ROWS = MAIN_LAYOUT.rect("oImg")[2:]  # the picture's size in the window's first size


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise TestFailure(f"no VmRSS for process {pid}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--minutes", type=float, default=5)
    parser.add_argument("--warmup", type=float, default=30, help="seconds before the baseline")
    parser.add_argument("--every", type=float, default=5, help="seconds between samples")
    parser.add_argument("--limit-kib", type=int, default=1024)
    add_wm_option(parser)
    a = parser.parse_args()
    sc = Scenario("soak")

    def body():
        with Desktop(a.binary, "soak") as d:
            w = MainWindow(d).start()  # no board is compared
            g = w.geometry()
            area = w.picture_area(g)
            sc.ok((area[2], area[3]) == (COLUMNS, ROWS),
                  f"picture {area[2]} x {area[3]}, expected {COLUMNS} x {ROWS}")
            w.set_field(TXT_WIDTH, str(COLUMNS))
            w.set_field(TXT_HEIGHT, str(ROWS))
            w.set_field(TXT_TIMER, "1")
            empty = w.picture_bytes()
            w.click(BTN_CASUALE)
            first = w.wait_change(empty, 15, "Casuale")
            w.click(BTN_AVVIO)
            w.wait_change(first, 15, "the 1 ms run")

            program = d.program.proc
            pid, xpid = program.pid, d.server.process.pid
            start = time.monotonic()
            end = start + a.minutes * 60
            samples = []  # (seconds, program KiB, X server KiB, program CPU seconds)
            log(f"soak: {COLUMNS} x {ROWS} at 1 ms for {a.minutes:g} min; VmRSS every "
                f"{a.every:g} s, baseline after {a.warmup:g} s, limit +{a.limit_kib} KiB")
            log("     s   program KiB   Xvfb KiB   program CPU s")
            while True:
                now = time.monotonic()
                if program.poll() is not None:
                    raise TestFailure(f"the program ended ({program.returncode}) during the run")
                samples.append((now - start, rss_kib(pid), rss_kib(xpid), cpu_seconds(pid)))
                s = samples[-1]
                log(f"  {s[0]:5.0f}  {s[1]:11d}  {s[2]:9d}  {s[3]:13.1f}")
                if now >= end:
                    break
                time.sleep(min(a.every, max(end - now, 0)))

            w.wait_change(w.picture_bytes(), 10, "the run at the end of the soak")
            after = [s for s in samples if s[0] >= a.warmup]
            sc.ok(len(after) >= 2, "the soak is too short for its warm-up: no samples after it")
            base = after[0]
            growth = max(s[1] for s in after) - base[1]
            xgrowth = max(s[2] for s in after) - base[2]
            busy = (samples[-1][3] - samples[0][3]) / max(samples[-1][0] - samples[0][0], 1e-9)
            log(f"soak: program VmRSS {base[1]} KiB at {base[0]:.0f} s, at most {growth:+d} KiB "
                f"after; Xvfb {base[2]} KiB, at most {xgrowth:+d} KiB; program busy "
                f"{100 * busy:.0f}% of the time")
            sc.ok(growth <= a.limit_kib,
                  f"the program's resident memory grew by {growth} KiB after the warm-up "
                  f"(limit {a.limit_kib} KiB)")
            sc.ok(xgrowth <= a.limit_kib,
                  f"the X server's resident memory grew by {xgrowth} KiB after the warm-up "
                  f"(limit {a.limit_kib} KiB): resources of the program left on the server?")
            w.close(timeout=30)

    return sc.main(body)


if __name__ == "__main__":
    sys.exit(main())
