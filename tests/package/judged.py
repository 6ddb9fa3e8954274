"""A packaged program judged from the screen, as a person first meets it: the main window with
its controls and the title picture at start-up, then a fill and a step compared pixel by pixel
with the boards this machine's engine computes from the same seed, then closed. Shared by the
installed package's test (debian/tests) and the arm64 package's run under qemu-user."""

from harness import (BTN_CASUALE, BTN_GENERAZIONE, CLIENT_H, CLIENT_W, FIRST_BOARD, MAIN_LAYOUT,
                     MAIN_TITLE, Engine, MainWindow, wait_splash_drawn)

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
    w = MainWindow(d, Engine(tool_path))
    picture = w.splash.picture()
    w.launch()
    w.wait_shown(startup)
    picture.background = w.read_background()
    wait_splash_drawn(d, w.splash.wait_shown(30), picture, timeout=10)
    w.splash.wait_gone(60, "it appeared")

    sc.step("the main window: its title, size, controls and an empty picture area")
    title = w.title()
    sc.ok(title == MAIN_TITLE, f"title {title!r}, expected {MAIN_TITLE!r}")
    g = w.geometry()
    sc.ok((g["width"], g["height"]) == (CLIENT_W, CLIENT_H),
          f"client area {g['width']}x{g['height']}, expected {CLIENT_W}x{CLIENT_H}")
    w.read_background()
    w.wait_picture(None, "before the first fill", timeout=picture_wait)
    bare = controls_without_text(w.screenshot(), (g["x"], g["y"]))
    sc.ok(not bare, "no text drawn on " + ", ".join(bare))

    columns, rows = FIRST_BOARD
    sc.step(f"Casuale, then Generazione: {columns} x {rows}, every pixel as the engine has it")
    boards = w.engine.boards(columns, rows, w.seed, 0, 1)
    w.click(BTN_CASUALE)
    w.wait_picture(boards[0], "Casuale", timeout=picture_wait)
    w.click(BTN_GENERAZIONE)
    w.wait_picture(boards[1], "Generazione", timeout=picture_wait)

    sc.step("closed: the program ends with code 0")
    w.close(timeout=60)
