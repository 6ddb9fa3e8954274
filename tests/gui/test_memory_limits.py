#!/usr/bin/env python3
"""A board too large for the memory the program may really use, where people run programs:

    test_memory_limits.py --limit cgroup|rlimit ORVANTO EXPECTED_BOARD

cgroup: the program runs inside a memory cgroup limited to 1 GiB (made under the cgroup file
system, v1 or v2, whichever the machine has), as containers, systemd slices and sandboxes set;
rlimit: it runs under `prlimit --as` (an address-space limit of 2 GiB). In the cgroup, a file
written first fills the group to its limit with page cache, as any group that has read or written
files sits: the kernel gives that memory back on demand, so the first board must still be made.
Both then ask for 20000 x 20000
cells (3.2 GB for the two boards, far below the machine's memory): the error report must
appear (not the kernel's OOM killer), Return ("Continua") must leave the old picture, and the
program must still step it. Where the limit cannot be set up here, the test says why and ends
with the skip code 77 (never a pass)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from harness import BTN_CASUALE, TXT_HEIGHT, TXT_WIDTH, Skip, log, run_scenario

CGROUP_LIMIT = 1 << 30
AS_LIMIT = 2 << 30
HUGE = 20000
USAGE_FILE = {"v1": "memory.usage_in_bytes", "v2": "memory.current"}


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def make_memory_cgroup(name):
    """A new memory cgroup limited to CGROUP_LIMIT: (its folder, the file that takes a pid).
    Raises Skip with the reason where none can be made."""
    v2_root = "/sys/fs/cgroup"
    v1_root = "/sys/fs/cgroup/memory"
    try:
        if os.path.isdir(v1_root) and os.path.exists(os.path.join(v1_root, "cgroup.procs")):
            group = os.path.join(v1_root, name)
            os.mkdir(group)
            write(os.path.join(group, "memory.limit_in_bytes"), str(CGROUP_LIMIT))
            return group, "v1"
        controllers = os.path.join(v2_root, "cgroup.controllers")
        if os.path.exists(controllers):
            with open(controllers) as f:
                if "memory" not in f.read().split():
                    raise Skip("cgroup v2 without the memory controller")
            write(os.path.join(v2_root, "cgroup.subtree_control"), "+memory")
            group = os.path.join(v2_root, name)
            os.mkdir(group)
            write(os.path.join(group, "memory.max"), str(CGROUP_LIMIT))
            return group, "v2"
    except OSError as e:
        raise Skip(f"cannot make a memory cgroup here ({e})")
    raise Skip("no cgroup file system with a memory controller at /sys/fs/cgroup")


def sanitizer_build(binary):
    out = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=30).stdout
    return "libasan" in out


def launcher(path, argv):
    """A script that runs `argv` in its own process (exec keeps the pid the desktop waits for)."""
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + " ".join(argv) + "\n")
    os.chmod(path, 0o755)
    return path


def body(sc, w):
    kind = sc.options.limit
    binary, tool_path = os.path.abspath(sc.options.binary), sc.options.tool
    work = os.path.join(w.d.dir, "limits")
    os.makedirs(work)
    group = cache_folder = None
    try:
        if kind == "cgroup":
            group, version = make_memory_cgroup(f"orvanto-test-{os.getpid()}")
            log(f"memory cgroup {version} at {group}, limited to {CGROUP_LIMIT} bytes")
            enter = ["echo $$ >", f"'{group}/cgroup.procs'", "&&", "exec"]
            # On a disk, not in a tmpfs, whose pages are not page cache the kernel can drop.
            cache_folder = tempfile.mkdtemp(prefix="orvanto-cache-", dir="/var/tmp")
            fill_cache = launcher(os.path.join(work, "fill-cache"), enter + [
                "dd", "if=/dev/zero", f"of='{cache_folder}/fill'", "bs=1M",
                f"count={CGROUP_LIMIT * 5 // 4 >> 20}", "conv=fsync", "status=none"])
        else:
            if sanitizer_build(binary):
                raise Skip("a program built with AddressSanitizer reserves terabytes of address "
                           "space and cannot start under an address-space limit")
            enter = ["exec", "prlimit", f"--as={AS_LIMIT}", "--"]
        w.d.program.binary = launcher(os.path.join(work, "program"), enter + [f"'{binary}'"])
        tool = launcher(os.path.join(work, "tool"), enter + [f"'{tool_path}'", '"$@"'])
        w.start()
        if kind == "cgroup":
            in_cgroup(sc, w, group, version, fill_cache)
        else:
            under_rlimit(sc, w)
        room = subprocess.run([tool, "room"], capture_output=True, text=True, timeout=60,
                              check=True).stdout
        log("  what the engine reads there: " + ", ".join(room.split("\n")).strip(", "))
        refused(sc, w)
    finally:
        w.d.program.stop()  # the cgroup can go once its last process has
        if group:
            try:
                os.rmdir(group)
            except OSError as e:
                log(f"could not remove {group}: {e}")
        if cache_folder:
            shutil.rmtree(cache_folder, ignore_errors=True)


def in_cgroup(sc, w, group, version, fill_cache):
    sc.step("the program runs in the cgroup")
    with open(f"/proc/{w.d.program.proc.pid}/cgroup") as f:
        membership = f.read()
    sc.ok(os.path.basename(group) in membership, f"the program is not in {group}:\n{membership}")

    sc.step("a file written in the group fills it with page cache")
    subprocess.run([fill_cache], timeout=120, check=True)
    with open(os.path.join(group, USAGE_FILE[version])) as f:
        usage = int(f.read())
    log(f"  the group's usage: {usage} bytes of {CGROUP_LIMIT}")
    sc.ok(usage > CGROUP_LIMIT - sc.facts.memory_margin,
          f"the file left the group at {usage} bytes: not full enough to show whether its page "
          "cache is taken for room")


def under_rlimit(sc, w):
    sc.step("the program runs under the address-space limit")
    with open(f"/proc/{w.d.program.proc.pid}/limits") as f:
        limits = f.read()
    m = re.search(r"^Max address space\s+(\d+)", limits, re.M)
    sc.ok(m and int(m.group(1)) == AS_LIMIT,
          f"no address-space limit of {AS_LIMIT} on the program:\n{limits}")


def refused(sc, w):
    """A first board, then one too large for the memory the program may use."""
    sc.step("Casuale 60 x 60: the board to keep")
    boards = w.engine.boards(60, 60, w.seed, 0, 2)
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale 60 x 60")

    sc.step(f"{HUGE} x {HUGE}: the error report, not the OOM killer")
    w.set_field(TXT_WIDTH, str(HUGE))
    w.set_field(TXT_HEIGHT, str(HUGE))
    before = w.screenshot()
    w.click(BTN_CASUALE)
    dialog = w.wait_error_report(60)
    covered = w.d.windows.frame_rect(dialog)
    sc.ok(w.picture_bytes(exclude=covered) == w.picture_bytes(before, exclude=covered),
          "the picture around the error report changed")

    sc.step("Return (Continua): the old picture stays, Generazione steps it")
    w.answer_continua(dialog, boards[0], boards[1])

    sc.step("closing the window")
    w.close()


if __name__ == "__main__":
    sys.exit(run_scenario("memory limits", body, start=False, options=lambda parser: (
        parser.add_argument("--limit", choices=("cgroup", "rlimit"), required=True,
                            help="a memory cgroup of 1 GiB, or an address-space limit"))))
