#!/usr/bin/env python3
"""The windows on a desktop of two monitors: at start-up the main window centred on one of them
and the title window centred over it; "Informazioni" shows the title window centred on the
monitor that holds the centre of the main window, wherever that window was moved, and wherever
the mouse is. Two layouts: two equal monitors, and a wide one beside a smaller one. Under the
window manager chosen by --wm (or ORVANTO_WM)."""

import sys

from harness import (BTN_INFORMAZIONI, SPLASH_LAYOUT, TRACE_PICTURE, poll_until, run_scenario,
                     wait_splash_drawn)

LAYOUTS = {  # name: monitor sizes, left to right
    "two 1280x1024": [(1280, 1024), (1280, 1024)],
    "1920x1080 beside 1280x1024": [(1920, 1080), (1280, 1024)],
}
SPLASH_SIZE = SPLASH_LAYOUT.client_size()
# Where the title window is centred by our own code: to the pixel, but for the half pixel an odd
# size leaves.
EXACT = 1
MARGIN = 40  # px between a moved main window's frame and the monitor's edges or the boundary


def rect_centre(rect):
    left, top, width, height = rect
    return left + width / 2, top + height / 2


def inside(rect, area):
    return (area[0] <= rect[0] and rect[0] + rect[2] <= area[0] + area[2]
            and area[1] <= rect[1] and rect[1] + rect[3] <= area[1] + area[3])


def monitor_at(monitors, point):
    """The index of the monitor that holds `point`, or None."""
    x, y = point
    return next((i for i, (left, top, width, height) in enumerate(monitors)
                 if left <= x < left + width and top <= y < top + height), None)


def frame_slack(w):
    """How far off a framed window's client centre may be from where the toolkit centred the
    window: the window manager puts the frame, not the client, where the toolkit asked (openbox,
    xfwm4) or moves the client down below its title bar (metacity), so the client centre is off
    by up to the frame's width on a side. (x, y) in px, one more for the half pixel."""
    left, top, width, height = w.frame_rect()
    g = w.geometry()
    sides = (g["x"] - left, left + width - g["x"] - g["width"],
             g["y"] - top, top + height - g["y"] - g["height"])
    return max(sides[:2]) + 1, max(sides[2:]) + 1


# Where the main window is moved before "Informazioni" is asked for again: (what, a function
# of the monitors, the one the main window started on and its frame's size that gives where to
# put the frame's top-left and the monitor that is then to hold the window's centre). The mouse
# is put on the other monitor, so only the main window can tell where the title belongs.
def other_monitor(monitors, start, size):
    left, top, _, _ = monitors[1 - start]
    return (left + MARGIN, top + MARGIN), 1 - start


def straddling(monitors, start, size):
    # Half over the other monitor, as asked; metacity keeps a window off the boundary and puts
    # it whole on the monitor of its centre.
    boundary = monitors[1][0]
    centre = boundary - MARGIN if start == 0 else boundary + MARGIN
    return (int(centre - size[0] / 2), monitors[start][1] + MARGIN), start


MOVES = (
    ("moved to the other monitor, near its top-left corner", other_monitor),
    ("moved back onto the boundary, its centre just inside the first monitor", straddling),
)


def body(sc, w):
    d = w.d
    monitors = d.server.monitors()
    sc.step(f"{sc.variant}: {monitors}")
    picture = w.splash.picture()
    d.browser.install()
    w.launch(TRACE_PICTURE)
    w.wait_shown()

    sc.step("  start-up: the main window centred on one monitor, the title window over it")
    splash = w.splash.wait_shown()
    title = d.windows.geometry(splash)  # it is up for three seconds: read first
    frame = w.frame_rect()
    start = next((i for i, m in enumerate(monitors) if inside(frame, m)), None)
    sc.ok(start is not None, f"the main window's frame {frame} lies within no one monitor "
          f"of {monitors}")
    centre = rect_centre(client_rect(w.geometry()))
    slack = frame_slack(w)
    off = [c - m for c, m in zip(centre, rect_centre(monitors[start]))]
    sc.ok(all(abs(o) <= s for o, s in zip(off, slack)),
          f"the main window is not centred on monitor {start} {monitors[start]}: its client "
          f"centre is off by {off}, more than {slack}")
    off = [t - c for t, c in zip(rect_centre(client_rect(title)), centre)]
    sc.ok(all(abs(o) <= s for o, s in zip(off, slack)),
          f"the title window {client_rect(title)} is not centred over the main window: off "
          f"by {off}, more than {slack}")
    picture.background = w.read_background()  # outside the title window, which is smaller
    check_title(d, sc, splash, picture, title, monitors[start])
    sc.step(f"  main window on monitor {start}, frame {frame}; title window "
            f"{client_rect(title)}")
    w.splash.wait_gone(10)  # up three seconds; ten allow for a busy machine

    sc.step("  Informazioni, the main window where it started")
    w.click(BTN_INFORMAZIONI)  # the button keeps the keyboard focus: later it is pressed by key
    informazioni(sc, w, monitors, picture, start)

    size = frame[2:]
    for what, place in MOVES:
        sc.step(f"  Informazioni, the main window {what}")
        (x, y), wanted = place(monitors, start, size)
        w.move(x, y)
        # The window manager moves it in its own time, and may keep it off the boundary.
        poll_until(lambda: w.frame_rect()[:2] != frame[:2], 5)
        frame = w.frame_rect()
        holder = monitor_at(monitors, rect_centre(frame))
        sc.ok(holder == wanted, f"asked to move the main window to ({x}, {y}), the window "
              f"manager put its frame at {frame}: its centre is on monitor {holder}, not "
              f"{wanted}, and the case is not what it claims")
        informazioni(sc, w, monitors, picture, holder, by_key=True)

    sc.step("  closing the main window")
    w.close()


def client_rect(g):
    return g["x"], g["y"], g["width"], g["height"]


def informazioni(sc, w, monitors, picture, holder, by_key=False):
    """Asks for Informazioni (by click, or by the Space key with the mouse on another
    monitor); the title window must show centred on monitor `holder`, then go."""
    d = w.d
    if by_key:
        left, top, _, _ = monitors[1 - holder]
        d.input.xdotool("mousemove", left + 2, top + 2)  # above the main window's frame
        w.key("space")
    splash = w.splash.wait_shown()
    title = d.windows.geometry(splash)
    check_title(d, sc, splash, picture, title, monitors[holder])
    sc.step(f"    title window {client_rect(title)}, main window frame {w.frame_rect()}")
    w.splash.wait_gone(10)


def check_title(d, sc, wid, picture, g, monitor):
    """The title window `wid` (measured as `g`) at its size, centred on `monitor`, and its
    picture there on the screen."""
    rect = client_rect(g)
    sc.ok(rect[2:] == SPLASH_SIZE, f"title window {rect}, expected the size {SPLASH_SIZE}")
    off = [t - m for t, m in zip(rect_centre(rect), rect_centre(monitor))]
    sc.ok(all(abs(o) <= EXACT for o in off),
          f"the title window {rect} is not centred on the monitor {monitor}: off by {off}")
    wait_splash_drawn(d, wid, picture, geometry=g)


if __name__ == "__main__":
    sys.exit(run_scenario("two monitors", body, start=False, variants=lambda options: {
        name: dict(monitors=sizes) for name, sizes in LAYOUTS.items()}))
