"""The title window as a person sees it come and go, its picture as it must look on screen,
and the wait until it does."""

import os

from .host import repo_root
from .image import load_png_rgba
from .layout import SPLASH_LAYOUT, SPLASH_NAME_RE, TITLE_SECONDS
from .polling import poll_until
from .report import TestFailure

# When the title window is seen to go after a click on Informazioni that showed it, in seconds
# after the click: the program's timer fires late under load, never early, and a watcher looks
# every ~40 ms.
HIDDEN_AFTER_CLICK = (TITLE_SECONDS - 0.4, TITLE_SECONDS + 1.2)


class TitleWindow:
    """The program's title window on a Desktop: shown, or gone, and the picture it shows."""

    def __init__(self, desktop):
        self.d = desktop

    def find(self):
        """The visible title windows' ids (one, or none)."""
        return self.d.windows.find_windows(SPLASH_NAME_RE)

    def wait_shown(self, timeout=5):
        """The title window's id once it is visible; fails after `timeout` s."""
        return self.d.windows.wait_window(SPLASH_NAME_RE, timeout)

    def wait_gone(self, timeout, after="it showed"):
        """The time (time.monotonic) at which no title window is visible; fails after
        `timeout` s, saying it is still up that long `after` something."""
        gone = self.d.windows.wait_no_window(SPLASH_NAME_RE, timeout)
        if gone is None:
            raise TestFailure(f"the title window is still up {timeout} s after {after}")
        return gone

    def picture(self, depth=24):
        """The title picture as this window must show it on a screen of `depth` bits (its
        `background` still to be set)."""
        return SplashPicture(os.path.join(repo_root(), "resources", "splash.png"), depth=depth)


class SplashPicture:
    """The title picture as the window must show it: the PNG drawn unscaled at (0, 0), blended
    over the window background where it is transparent."""

    LABEL = SPLASH_LAYOUT.rect("lblVersione")  # "ver. 1.0"

    def __init__(self, png_path, background=None, depth=24):
        """depth: of the screen, whose channels may hold fewer levels than the picture's 256:
        each colour is then as near as the screen's levels allow (half a step, and one more
        for the screenshot's way back to 256 levels)."""
        self.width, self.height, self.rgba = load_png_rgba(png_path)
        self.background = background  # set before use where the picture is transparent
        bits = min(8, depth // 3)
        self.precision = 0 if bits == 8 else -(-255 // ((1 << bits) - 1) // 2) + 1

    def expected(self, x, y):
        """(colour, tolerance) at picture pixel (x, y)."""
        i = (y * self.width + x) * 4
        r, g, b, a = self.rgba[i:i + 4]
        if a == 255:
            return (r, g, b), self.precision
        blend = tuple((c * a + bg * (255 - a) + 127) // 255
                      for c, bg in zip((r, g, b), self.background))
        return blend, (0 if a == 0 else 2) + self.precision

    def in_label(self, x, y, margin=4):
        lx, ly, lw, lh = self.LABEL
        return lx - margin <= x < lx + lw + margin and ly - margin <= y < ly + lh + margin

    def mismatches(self, shot, origin, size, step=7):
        """Sample points (every `step` pixels, the label left out) where the screen differs
        from the picture."""
        ox, oy = origin
        bad = []
        for y in range(0, min(size[1], self.height), step):
            for x in range(0, min(size[0], self.width), step):
                if self.in_label(x, y):
                    continue
                want, tol = self.expected(x, y)
                got = shot.pixel(ox + x, oy + y)
                if any(abs(a - b) > tol for a, b in zip(got, want)):
                    bad.append((x, y, got, want))
        return bad

    def label_pixels(self, shot, origin):
        """How many pixels of the label's rectangle differ from the picture under it."""
        ox, oy = origin
        lx, ly, lw, lh = self.LABEL
        count = 0
        for y in range(ly, ly + lh):
            for x in range(lx, lx + lw):
                want, tol = self.expected(x, y)
                got = shot.pixel(ox + x, oy + y)
                if any(abs(a - b) > tol + 24 for a, b in zip(got, want)):
                    count += 1
        return count


def wait_splash_drawn(d, wid, picture, timeout=3, geometry=None):
    """Reads the title window's area (`geometry` if known) from the screen until it shows the
    picture and the label; returns what it read, or raises with what differs."""
    g = geometry or d.windows.geometry(wid)
    area = (g["x"], g["y"], g["width"], g["height"])
    last = {}

    def drawn():
        shot = d.screen.grab(area)  # quick: the title window is up for only three seconds
        last["bad"] = bad = picture.mismatches(shot, (0, 0), area[2:])
        last["label"] = label = picture.label_pixels(shot, (0, 0))
        return shot if not bad and label >= 20 else None

    def failure():
        bad = last["bad"]
        detail = f"first at {bad[0][:2]}: got {bad[0][2]}, want {bad[0][3]}" if bad else ""
        return (f"title window: {len(bad)} sample points differ from the picture {detail}; "
                f"{last['label']} label pixels differ from the picture under them; "
                + describe_title_window(d, wid, picture))

    return poll_until(drawn, timeout, failure=failure)


def describe_title_window(d, wid, picture):
    """Why the screen may not show the title picture, for a failure's message: what the window
    itself holds (the program drew it, but the screen does not show it: a compositor's doing),
    where the window is and whether it is mapped, and where it stands among the windows the
    window manager stacks."""
    facts = []
    try:
        g = d.windows.geometry(wid)
    except TestFailure as e:
        return str(e)
    size = (min(g["width"], picture.width), min(g["height"], picture.height))
    try:
        bad = picture.mismatches(d.screen.grab_window(wid, *size), (0, 0), size)
        facts.append("the window itself holds the picture" if not bad else
                     f"the window itself holds {len(bad)} sample points unlike the picture, "
                     f"first at {bad[0][:2]}: {bad[0][2]}")
    except TestFailure as e:
        facts.append(f"the window's own pixels could not be read ({e})")
    facts.append(f"at ({g['x']}, {g['y']}) {g['width']} x {g['height']}, {g['map']}")
    stacking = d.windows.stacking()
    facts.append(f"stacked {stacking.index(wid) + 1} of {len(stacking)} from the bottom"
                 if wid in stacking else
                 f"not among the {len(stacking)} windows the window manager stacks")
    return "; ".join(facts)
