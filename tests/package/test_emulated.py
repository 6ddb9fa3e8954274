"""The package built for another processor (arm64), its program run by qemu-user against a
private X server of this machine, with the libraries of that architecture that Debian's
multiarch packages put beside this machine's (`make deps`): unpacked with dpkg-deb into a scratch
root, started, and judged from the screen: the main window with its controls and the title
picture at start-up, then a fill and a step compared pixel by pixel with the boards this
machine's engine computes from the same seed.

    PYTHONPATH=tests/gui python3 tests/package/test_emulated.py \\
        build-deb-arm64/orvanto_VERSION_arm64.deb BUILD/tests/expected_board

Emulated, the program runs many times slower than natively: every wait is long."""

import os
import shutil
import subprocess
import sys
import tempfile

from harness import (BTN_CASUALE, BTN_GENERAZIONE, CLIENT_H, CLIENT_W, FIELD_TEXTS, MAIN_LAYOUT,
                     MAIN_TITLE, SPLASH_NAME_RE, Desktop, Engine, MainWindow, Scenario,
                     SplashPicture, TestFailure, repo_root, require, wait_splash_drawn)

# Debian architecture: the emulator that runs its programs, its ELF machine number.
EMULATORS = {"arm64": ("qemu-aarch64", 183)}
STARTUP = 120  # seconds for the main window to appear, emulated
PICTURE = 120  # seconds for a board to be on screen, emulated
# Where each kind of control shows its text: its rectangle less this margin, which keeps out
# frames, shadows and a button's focus line.
TEXT_MARGIN = {"Label": 0, "Edit": 4, "Button": 8}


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


def controls_without_text(shot, origin):
    """Names of the main window's labels, fields and buttons that show no text on screen."""
    bare = []
    for name in MAIN_LAYOUT.groups.sections():
        margin = TEXT_MARGIN.get(MAIN_LAYOUT.groups[name].get("Kind"))
        if margin is None:
            continue
        left, top, width, height = MAIN_LAYOUT.rect(name)
        if not shot.shows_text(origin[0] + left + margin, origin[1] + top + margin,
                               width - 2 * margin, height - 2 * margin):
            bare.append(name)
    return bare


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
            sc.step(f"started under {emulator}: the main window, the title picture over it")
            picture = SplashPicture(os.path.join(repo_root(), "resources", "splash.png"))
            w = MainWindow(d, Engine(tool_path), d.program.fake_seed())
            d.program.start()
            w.wait_shown(STARTUP)
            picture.background = w.read_background()
            splash = d.windows.wait_window(SPLASH_NAME_RE, 30)
            wait_splash_drawn(d, splash, picture, timeout=10)
            sc.ok(d.windows.wait_no_window(SPLASH_NAME_RE, 60) is not None,
                  "the title window is still up a minute after it appeared")

            sc.step("the main window: its title, size, controls and an empty picture area")
            d.input.park_mouse()
            title = d.windows.window_name(w.wid)
            sc.ok(title == MAIN_TITLE, f"title {title!r}, expected {MAIN_TITLE!r}")
            g = w.geometry()
            sc.ok((g["width"], g["height"]) == (CLIENT_W, CLIENT_H),
                  f"client area {g['width']}x{g['height']}, expected {CLIENT_W}x{CLIENT_H}")
            w.read_background()
            w.wait_picture(None, "before the first fill", timeout=PICTURE)
            bare = controls_without_text(d.screen.screenshot(), (g["x"], g["y"]))
            sc.ok(not bare, "no text drawn on " + ", ".join(bare))

            columns, rows = (int(FIELD_TEXTS[n]) for n in ("txtWidth", "txtHeight"))
            sc.step(f"Casuale, then Generazione: {columns} x {rows}, every pixel as the engine "
                    "has it")
            boards = w.engine.boards(columns, rows, w.seed, 0, 1)
            w.click(BTN_CASUALE)
            w.wait_picture(boards[0], "Casuale", timeout=PICTURE)
            w.click(BTN_GENERAZIONE)
            w.wait_picture(boards[1], "Generazione", timeout=PICTURE)

            sc.step("closed: the program ends with code 0")
            w.close(timeout=60)

    try:
        return sc.main(body)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
