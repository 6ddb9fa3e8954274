#!/usr/bin/env python3
"""The harness names the processes of each part of a desktop, as `make pace` reads their processor
time: the program, the X server, the window manager's whole session (xfwm4's D-Bus daemon and
settings daemon with it) and the slow link's relay. Each part's processes are its own and no
other's; over a 1 ms run of 874 x 607 the program, the server, a compositing window manager
and the link each use processor time; a window manager stopped leaves no process behind."""

import os
import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, TXT_HEIGHT, TXT_TIMER, TXT_WIDTH,
                     processor_time_used, processor_times, run_scenario, session_members)

RUN_SECONDS = 1.5
# Each desktop: its Desktop arguments, the window manager's own process (its command name),
# whether it draws every frame again (composites), and the other processes its session holds.
DESKTOPS = {
    "openbox, across a link": (dict(wm="openbox", xvfb_args=("-extension", "MIT-SHM"),
                                    link_rate=100e6 / 8), "openbox", False, ()),
    "metacity": (dict(wm="metacity"), "metacity", True, ()),
    "xfwm4 compositing": (dict(wm="xfwm4-compositing"), "xfwm4", True, ("dbus-daemon",)),
}


def command_name(pid):
    with open(f"/proc/{pid}/comm") as f:
        return f.read().strip()


def command_line(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        return f.read().decode(errors="replace").split("\0")


def body(sc, w):
    d = w.d
    _, wm_process, composites, helpers = DESKTOPS[sc.variant]

    sc.step(f"{sc.variant}: each part names its own processes")
    parts = d.processes()
    names = {part: sorted(command_name(pid) for pid in pids) for part, pids in parts.items()}
    sc.ok(parts["program"] == [d.program.proc.pid], f"the program's processes: {parts}")
    sc.ok(names["X server"] == ["Xvfb"], f"the X server's processes: {names}")
    for name in (wm_process, *helpers):
        sc.ok(name in names["window manager"], f"no {name} in the window manager's: {names}")
    sc.ok(("link" in parts) == bool(d.link), f"a link's part without a link, or none: {parts}")
    if d.link:
        sc.ok(len(parts["link"]) == 1 and command_line(parts["link"][0])[1].endswith(
            "slow_link.py"), f"the link's processes: {parts['link']}")
    every = [pid for pids in parts.values() for pid in pids]
    sc.ok(len(every) == len(set(every)), f"a process in two parts: {parts}")
    sc.ok(os.getpid() not in every, f"the harness itself among the desktop's: {parts}")

    sc.step(f"{sc.variant}: a 1 ms run of 874 x 607, each part's processor time")
    w.set_field(TXT_WIDTH, "874")
    w.set_field(TXT_HEIGHT, "607")
    w.set_field(TXT_TIMER, "1")
    w.click(BTN_CASUALE)
    w.wait_picture(w.engine.board(874, 607, w.seed), "Casuale 874 x 607", timeout=60)
    before = processor_times(d.processes())
    w.click(BTN_AVVIO)
    time.sleep(RUN_SECONDS)
    w.click(BTN_ARRESTO)
    used = processor_time_used(before, processor_times(d.processes()))
    sc.ok(set(used) == set(parts), f"parts read {sorted(used)}, named {sorted(parts)}")
    drawing = ("program", "X server", *(("window manager",) if composites else ()),
               *(("link",) if d.link else ()))
    for part in drawing:
        sc.ok(used[part] > 0, f"the {part} used no processor time in a {RUN_SECONDS} s run: "
                              f"{used}")

    sc.step(f"{sc.variant}: the window manager stopped leaves none of its processes")
    leader = d.wm.process.pid
    d.wm.stop()
    sc.ok(d.processes()["window manager"] == [], f"window manager's after it stopped: "
                                                  f"{d.processes()}")
    sc.ok(session_members(leader) == [], f"left of its session: {session_members(leader)}")


if __name__ == "__main__":
    sys.exit(run_scenario("desktop processes", body,
                          variants=lambda options: {name: desktop[0]
                                                    for name, desktop in DESKTOPS.items()}))
