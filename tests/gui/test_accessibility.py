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

from harness import FIRST_BOARD, MAIN_LAYOUT, MAIN_TITLE, TestFailure, poll_until, run_scenario

# pyatspi is Debian's own package, which only Debian's own Python imports, whatever python3 is
# first on the PATH.
DEBIAN_PYTHON = "/usr/bin/python3"
# The AT-SPI role of each kind of control; what the screen reader calls each control comes
# from the layout (MAIN_LAYOUT.accessible_name), its components named as there.
ROLES = {"Edit": "text", "Button": "push button", "Image": "image"}
FIELDS = MAIN_LAYOUT.components("Edit")
BUTTONS = MAIN_LAYOUT.components("Button")
TAB_ORDER = MAIN_LAYOUT.tab_order()
RUN_BOUND = 1000  # generations searched for the picture a stopped run left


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


def body(sc, w):
    bus = AccessibilityBus(w.d)
    try:
        scenario(sc, w, bus)
    finally:
        bus.close()


def scenario(sc, w, bus):
    import pyatspi  # after the bus is known: it connects on first use

    sc.step("start-up with gail and atk-bridge: the application on the accessibility bus")
    w.start(extra_env=bus.program_env())
    pid = w.d.program.proc.pid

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

    def one(component):
        """The one object of the component's role named as the layout says."""
        role = ROLES[MAIN_LAYOUT.value(component, "Kind")]
        name = MAIN_LAYOUT.accessible_name(component)
        found = pyatspi.findAllDescendants(
            frame, lambda a: a.getRoleName() == role and a.name == name)
        sc.ok(len(found) == 1, f"{len(found)} objects of role {role!r} named {name!r}")
        return found[0]

    sc.step("fields: named by their labels and labelled-by them")
    fields = {}
    for component in FIELDS:
        field = fields[component] = one(component)
        labels = [r.getTarget(i) for r in field.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for i in range(r.getNTargets())]
        sc.ok([(l.getRoleName(), l.name) for l in labels] == [("label", field.name)],
              f"field {field.name!r} is labelled by "
              f"{[(l.getRoleName(), l.name) for l in labels]}")

    sc.step("buttons: focusable, each with a click action")
    buttons = {}
    for component in BUTTONS:
        button = buttons[component] = one(component)
        sc.ok(button.getState().contains(pyatspi.STATE_FOCUSABLE),
              f"{button.name} is not focusable")
        action = button.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        sc.ok("click" in names, f"{button.name}: actions {names}, no click")

    def press(component):
        action = buttons[component].queryAction()
        for i in range(action.nActions):
            if action.getName(i) == "click":
                sc.ok(action.doAction(i), f"{buttons[component].name}: the click action failed")
                return

    def field_text(component, text):
        fields[component].queryEditableText().setTextContents(text)
        poll(f"{fields[component].name} after setTextContents",
             lambda: fields[component].queryText().getText(0, -1), text)

    sc.step("Tab moves through the controls in the layout's order")
    controls = {**fields, **buttons}

    def focused():
        return [component for component, obj in controls.items()
                if obj.getState().contains(pyatspi.STATE_FOCUSED)]

    first = controls[TAB_ORDER[0]]
    sc.ok(first.queryComponent().grabFocus(), "the first control would not take the focus")
    poll("focus after grabFocus", focused, [TAB_ORDER[0]])
    for expected in TAB_ORDER[1:] + TAB_ORDER[:1]:
        w.key("Tab")
        poll("focus after Tab", focused, [expected])

    sc.step("the picture: an image named as the board, no board yet")
    picture = one("oImg")
    image = picture.queryImage()
    sc.ok(picture.description == sc.facts.description(None),
          f"description before the first fill: {picture.description!r}, expected "
          f"{sc.facts.description(None)!r}")
    sc.ok(image.getImageSize() == (0, 0), f"image size before a fill: {image.getImageSize()}")
    sc.ok(image.imageLocale == "it", f"image locale {image.imageLocale!r}, the texts are Italian")

    def check_picture(board, what):
        described = sc.facts.description(board)
        poll(f"{what}: description", lambda: picture.description, described)
        left, top, width, height = w.picture_area()
        cs = min(width // len(board[0]), height // len(board))
        sc.ok(image.getImageSize() == (len(board[0]) * cs, len(board) * cs),
              f"{what}: image size {image.getImageSize()}, the drawn picture is "
              f"{len(board[0]) * cs} x {len(board) * cs}")
        sc.ok(image.getImagePosition(pyatspi.DESKTOP_COORDS) == (left, top),
              f"{what}: image at {image.getImagePosition(pyatspi.DESKTOP_COORDS)}, the picture "
              f"at {(left, top)}")
        sc.ok(image.imageDescription == described,
              f"{what}: image description {image.imageDescription!r}")

    columns, rows = FIRST_BOARD
    sc.step(f"Casuale through its action: a {columns} x {rows} board on screen, and described")
    boards = w.engine.boards(columns, rows, w.seed, 0, RUN_BOUND)
    press("btnCasuale")
    w.wait_picture(boards[0], "Casuale through AT-SPI")
    check_picture(boards[0], "after Casuale")
    extents = picture.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    sc.ok((extents.width, extents.height) == tuple(w.picture_area()[2:]),
          f"the control's extents {extents.width} x {extents.height}")

    sc.step("Generazione through its action: one generation, described")
    press("btnGenerazione")
    w.wait_picture(boards[1], "Generazione through AT-SPI")
    check_picture(boards[1], "after Generazione")

    sc.step("a 50 ms run: the description stays put while the board changes")
    field_text("txtTimer", "50")
    before = w.picture_bytes()
    press("btnStart")
    seen = set()
    now = w.wait_change(before, 10, "the run through AT-SPI")
    for _ in range(3):
        for _ in range(4):
            seen.add(picture.description)
            time.sleep(0.05)
        now = w.wait_change(now, 10, "the run through AT-SPI")
    sc.ok(seen == {sc.facts.description(boards[1])},
          f"descriptions seen during the run: {sorted(seen)}, expected only the one before it")
    press("btnArresto")
    g = w.settled_generation(boards, "after Arresto")
    sc.ok(g > 1, f"the run stopped at generation {g}")
    check_picture(boards[g], f"after Arresto at generation {g}")

    sc.step(f"a width typed through EditableText, then Casuale: 30 x {rows}")
    fields["txtWidth"].queryEditableText().setTextContents("30")
    press("btnCasuale")
    narrow = w.engine.board(30, rows, w.seed)
    w.wait_picture(narrow, f"Casuale 30 x {rows} through AT-SPI")
    check_picture(narrow, f"after Casuale 30 x {rows}")

    sc.step("Informazioni through its action: the title window comes up")
    press("btnInformazioni")
    w.splash.wait_shown(10)
    w.splash.wait_gone(15, "Informazioni")

    sc.step("closing")
    w.close()


if __name__ == "__main__":
    if sys.executable != DEBIAN_PYTHON:
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, *sys.argv])
    sys.exit(run_scenario("accessibility", body, start=False))
