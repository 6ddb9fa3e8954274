"""The package built for another processor (arm64), its program run by qemu-user against a
private X server of this machine, with the libraries of that architecture that Debian's
multiarch packages put beside this machine's (`make deps`): unpacked with dpkg-deb into a scratch
root, started, and judged from the screen (judged.py).

    PYTHONPATH=tests/gui python3 tests/package/test_emulated.py \\
        build-deb-arm64/orvanto_VERSION_arm64.deb BUILD/tests/expected_board

Emulated, the program runs many times slower than natively: every wait is long."""

import os
import shutil
import subprocess
import sys
import tempfile

from harness import Desktop, Scenario, TestFailure, require
from judged import judge_from_screen

# Debian architecture: the emulator that runs its programs, its ELF machine number.
EMULATORS = {"arm64": ("qemu-aarch64", 183)}
STARTUP = 120  # seconds for the main window to appear, emulated
PICTURE = 120  # seconds for a board to be on screen, emulated


def elf_machine(path):
    with open(path, "rb") as f:
        head = f.read(20)
    if head[:4] != b"\x7fELF":
        raise TestFailure(f"{path} is no ELF program")
    return int.from_bytes(head[18:20], "little")


def launcher(path, emulator, program):
    """A script that runs `program` under `emulator` in its own process (exec keeps the pid the
    desktop looks for). The frozen wall clock's library, built for this machine, is preloaded
    into the emulator, which answers the program's clock calls; the program itself must not be
    handed it."""
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\nexec {emulator} -L / -U LD_PRELOAD '{program}'\n")
    os.chmod(path, 0o755)
    return path


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} PACKAGE.deb EXPECTED_BOARD_TOOL")
    deb, tool_path = (os.path.abspath(a) for a in sys.argv[1:])
    sc = Scenario("emulated package")
    work = tempfile.mkdtemp(prefix="orvanto-emulated-")

    def body():
        arch = subprocess.run(["dpkg-deb", "-f", deb, "Architecture"], capture_output=True,
                              text=True, timeout=60, check=True).stdout.strip()
        sc.ok(arch in EMULATORS, f"no emulator known for a package of architecture {arch}")
        emulator, machine = EMULATORS[arch]
        require(emulator)

        sc.step(f"the {arch} package unpacked into a scratch root")
        root = os.path.join(work, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], timeout=60, check=True)
        program = os.path.join(root, "usr", "bin", "orvanto")
        sc.ok(elf_machine(program) == machine,
              f"{program} is built for ELF machine {elf_machine(program)}, not {machine}")

        with Desktop(launcher(os.path.join(work, "orvanto"), emulator, program),
                     "emulated") as d:
            judge_from_screen(sc, d, tool_path, f"under {emulator}", startup=STARTUP,
                              picture_wait=PICTURE)

    try:
        return sc.main(body)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
