"""A packaged program judged from the screen, as a person first meets it: the main window with
its controls and the title picture at start-up, then a fill and a step compared pixel by pixel
with the boards this machine's engine computes from the same seed, then closed. Shared by the
installed package's test (debian/tests) and the arm64 package's run under qemu-user."""

import os

from harness import (BTN_CASUALE, BTN_GENERAZIONE, CLIENT_H, CLIENT_W, FIELD_TEXTS, MAIN_LAYOUT,
                     MAIN_TITLE, SPLASH_NAME_RE, Engine, MainWindow, SplashPicture, repo_root,
                     wait_splash_drawn)

# Where each kind of control shows its text: its rectangle less this margin, which keeps out
# frames, shadows and a button's focus line.
TEXT_MARGIN = {"Label": 0, "Edit": 4, "Button": 8}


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


def judge_from_screen(sc, d, tool_path, how, startup=30, picture_wait=15):
    """Starts the program of Desktop `d` (`how` says how, for the report) and judges it. An
    emulated program runs many times slower: `startup` and `picture_wait` are its waits for the
    main window and for each board, in seconds."""
    sc.step(f"started {how}: the main window, the title picture over it")
    picture = SplashPicture(os.path.join(repo_root(), "resources", "splash.png"))
    w = MainWindow(d, Engine(tool_path), d.program.fake_seed())
    d.program.start()
    w.wait_shown(startup)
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
    w.wait_picture(None, "before the first fill", timeout=picture_wait)
    bare = controls_without_text(d.screen.screenshot(), (g["x"], g["y"]))
    sc.ok(not bare, "no text drawn on " + ", ".join(bare))

    columns, rows = (int(FIELD_TEXTS[n]) for n in ("txtWidth", "txtHeight"))
    sc.step(f"Casuale, then Generazione: {columns} x {rows}, every pixel as the engine has it")
    boards = w.engine.boards(columns, rows, w.seed, 0, 1)
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale", timeout=picture_wait)
    w.click(BTN_GENERAZIONE)
    w.wait_picture(boards[1], "Generazione", timeout=picture_wait)

    sc.step("closed: the program ends with code 0")
    w.close(timeout=60)
