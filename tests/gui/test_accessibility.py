#!/usr/bin/python3
"""The main window as a screen reader meets it: a real AT-SPI session (a D-Bus session bus,
the accessibility bus and its registry, the toolkit's gail and atk-bridge modules) and pyatspi,
which is Debian's own package: run this with /usr/bin/python3.

Checks each field is named by and labelled-by its label, each button is focusable and works
through its Action interface (the board then changes on screen), fields take text through
EditableText, Tab moves through the controls in the layout's order, and the board picture is an
image of the drawn picture's size and place whose description tells the board after a fill, a
step and a run's end, and stays put during the run."""

import os
import select
import signal
import subprocess
import sys
import time

from harness import (MAIN_TITLE, SPLASH_NAME_RE, Desktop, Scenario, TestFailure, args, poll_until,
                     start_main)

PICTURE_NAME = "Griglia dell'automa cellulare"
FIELDS = ("Larghezza", "Altezza", "Intervallo (ms)")
BUTTONS = ("Casuale", "Generazione", "Avvio", "Arresto", "Informazioni")
# The layout's tab order: (role, name) of each control, first to last.
TAB_ORDER = (("push button", "Casuale"), ("text", "Larghezza"), ("text", "Altezza"),
             ("push button", "Generazione"), ("push button", "Avvio"),
             ("push button", "Arresto"), ("text", "Intervallo (ms)"),
             ("push button", "Informazioni"))
RUN_BOUND = 1000  # generations searched for the picture a stopped run left


def grouped(n):
    return f"{n:,}".replace(",", ".")


def description(board):
    """What the picture must say of `board` (rows of '0'/'1')."""
    live = sum(row.count("1") for row in board)
    return (f"{len(board[0])} × {len(board)} celle, {grouped(live)} "
            f"{'viva' if live == 1 else 'vive'}")


class AccessibilityBus:
    """A D-Bus session bus with the accessibility bus launched on it, for one X display. Every
    process it starts is in a process group of its own, ended with it."""

    def __init__(self, desktop):
        self.groups = []
        env = {k: v for k, v in os.environ.items()
               if k not in ("DBUS_SESSION_BUS_ADDRESS", "GTK_MODULES", "LD_PRELOAD")}
        env.update(DISPLAY=desktop.server.display,
                   XDG_CACHE_HOME=os.path.join(desktop.dir, "cache"))
        bus = self._start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env,
                          stdout=subprocess.PIPE)
        ready, _, _ = select.select([bus.stdout], [], [], 15)
        if not ready:
            raise TestFailure("the session bus did not start")
        self.address = bus.stdout.readline().decode().strip()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self._start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
        # pyatspi finds the accessibility bus through the session bus.
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        os.environ["DISPLAY"] = desktop.server.display

    def _start(self, argv, env, stdout=subprocess.DEVNULL):
        p = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        self.groups.append(p)
        return p

    def program_env(self):
        return {"GTK_MODULES": "gail:atk-bridge", "NO_AT_BRIDGE": "0",
                "DBUS_SESSION_BUS_ADDRESS": self.address}

    def close(self):
        for p in reversed(self.groups):
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait(timeout=10)


def poll(what, get, want, timeout=10):
    """Polls get() until it returns `want`; raises with the last value after `timeout` s."""
    last = []

    def check():
        last[:] = [get()]
        return last[0] == want

    poll_until(check, timeout, failure=lambda: f"{what}: {last[0]!r}, expected {want!r}")
    return want


def main():
    binary, tool_path = args()
    sc = Scenario("accessibility")

    def body():
        with Desktop(binary, "a11y") as d:
            bus = AccessibilityBus(d)
            try:
                scenario(sc, d, bus, tool_path)
            finally:
                bus.close()

    return sc.main(body)


def scenario(sc, d, bus, tool_path):
    import pyatspi  # after the bus is known: it connects on first use

    sc.step("start-up with gail and atk-bridge: the application on the accessibility bus")
    w = start_main(d, tool_path, extra_env=bus.program_env())
    pid = d.program.proc.pid

    def find_app():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    app = poll_until(find_app, 20, every=0.2,
                     failure="the program never appeared on the accessibility bus")
    frame = pyatspi.findDescendant(
        app, lambda a: a.getRoleName() == "frame" and a.name == MAIN_TITLE)
    sc.ok(frame is not None, f"no frame named {MAIN_TITLE!r}")

    def one(role, name):
        found = pyatspi.findAllDescendants(
            frame, lambda a: a.getRoleName() == role and a.name == name)
        sc.ok(len(found) == 1, f"{len(found)} objects of role {role!r} named {name!r}")
        return found[0]

    sc.step("fields: named by their labels and labelled-by them")
    fields = {}
    for name in FIELDS:
        field = fields[name] = one("text", name)
        labels = [r.getTarget(i) for r in field.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for i in range(r.getNTargets())]
        sc.ok([(l.getRoleName(), l.name) for l in labels] == [("label", name)],
              f"field {name!r} is labelled by {[(l.getRoleName(), l.name) for l in labels]}")

    sc.step("buttons: focusable, each with a click action")
    buttons = {}
    for name in BUTTONS:
        button = buttons[name] = one("push button", name)
        sc.ok(button.getState().contains(pyatspi.STATE_FOCUSABLE), f"{name} is not focusable")
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        sc.ok("click" in names, f"{name}: actions {names}, no click")

    def press(name):
        action = buttons[name].queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "click":
                sc.ok(action.doAction(i), f"{name}: the click action failed")
                return

    sc.step("Tab moves through the controls in the layout's order")
    controls = {("text", n): f for n, f in fields.items()}
    controls.update({("push button", n): b for n, b in buttons.items()})

    def focused():
        return [key for key, obj in controls.items()
                if obj.getState().contains(pyatspi.STATE_FOCUSED)]

    first = controls[TAB_ORDER[0]]
    sc.ok(first.queryComponent().grabFocus(), "the first control would not take the focus")
    poll("focus after grabFocus", focused, [TAB_ORDER[0]])
    for expected in TAB_ORDER[1:] + TAB_ORDER[:1]:
        d.input.key(w.wid, "Tab")
        poll("focus after Tab", focused, [expected])

    sc.step("the picture: an image named as the board, no board yet")
    picture = one("image", PICTURE_NAME)
    image = picture.queryImage()
    sc.ok(picture.description == "Nessuna griglia",
          f"description before the first fill: {picture.description!r}")
    sc.ok(image.getImageSize() == (0, 0), f"image size before a fill: {image.getImageSize()}")
    sc.ok(image.imageLocale == "it", f"image locale {image.imageLocale!r}, the texts are Italian")

    def check_picture(board, what):
        poll(f"{what}: description", lambda: picture.description, description(board))
        left, top, width, height = w.picture_area()
        cs = min(width // len(board[0]), height // len(board))
        sc.ok(image.getImageSize() == (len(board[0]) * cs, len(board) * cs),
              f"{what}: image size {image.getImageSize()}, the drawn picture is "
              f"{len(board[0]) * cs} x {len(board) * cs}")
        sc.ok(image.getImagePosition(pyatspi.DESKTOP_COORDS) == (left, top),
              f"{what}: image at {image.getImagePosition(pyatspi.DESKTOP_COORDS)}, the picture "
              f"at {(left, top)}")
        sc.ok(image.imageDescription == description(board),
              f"{what}: image description {image.imageDescription!r}")

    sc.step("Casuale through its action: a 60 x 60 board on screen, and described")
    boards = w.engine.boards(60, 60, w.seed, 0, RUN_BOUND)
    press("Casuale")
    w.wait_picture(boards[0], "Casuale through AT-SPI")
    check_picture(boards[0], "after Casuale")
    extents = picture.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    sc.ok((extents.width, extents.height) == tuple(w.picture_area()[2:]),
          f"the control's extents {extents.width} x {extents.height}")

    sc.step("Generazione through its action: one generation, described")
    press("Generazione")
    w.wait_picture(boards[1], "Generazione through AT-SPI")
    check_picture(boards[1], "after Generazione")

    sc.step("a 50 ms run: the description stays put while the board changes")
    fields["Intervallo (ms)"].queryEditableText().setTextContents("50")
    poll("Intervallo (ms) after setTextContents",
         lambda: fields["Intervallo (ms)"].queryText().getText(0, -1), "50")
    before = w.picture_bytes()
    press("Avvio")
    seen = set()
    now = w.wait_change(before, 10, "the run through AT-SPI")
    for _ in range(3):
        for _ in range(4):
            seen.add(picture.description)
            time.sleep(0.05)
        now = w.wait_change(now, 10, "the run through AT-SPI")
    sc.ok(seen == {description(boards[1])},
          f"descriptions seen during the run: {sorted(seen)}, expected only the one before it")
    press("Arresto")
    g = w.settled_generation(boards, "after Arresto")
    sc.ok(g > 1, f"the run stopped at generation {g}")
    check_picture(boards[g], f"after Arresto at generation {g}")

    sc.step("a width typed through EditableText, then Casuale: 30 x 60")
    fields["Larghezza"].queryEditableText().setTextContents("30")
    press("Casuale")
    narrow = w.engine.board(30, 60, w.seed)
    w.wait_picture(narrow, "Casuale 30 x 60 through AT-SPI")
    check_picture(narrow, "after Casuale 30 x 60")

    sc.step("Informazioni through its action: the title window comes up")
    press("Informazioni")
    d.windows.wait_window(SPLASH_NAME_RE, 10)
    if d.windows.wait_no_window(SPLASH_NAME_RE, 15) is None:
        raise TestFailure("the title window is still up 15 s after Informazioni")

    sc.step("closing")
    w.close()


if __name__ == "__main__":
    sys.exit(main())
