"""What the screen shows, read whole or a rectangle at once (Xlib; ImageMagick's import for
a whole 16-bit screen)."""

from .host import tool
from .image import parse_ppm
from .xlib import XDisplay


class Screen:
    """What the screen shows."""

    def __init__(self, server):
        self.server = server

    def screenshot(self):
        """The whole screen: through Xlib, at once, where import would take a tenth of a second
        of processor time; through ImageMagick's import on a 16-bit screen, whose pixels the
        grab would turn into colours one by one in Python."""
        with XDisplay(self.server.display) as x:
            width, height, depth = x.screen()
            if depth != 16:
                return x.grab(0, 0, width, height)
        raw = self.server.run([tool("import"), "-window", "root", "-depth", "8", "ppm:-"],
                              binary=True, timeout=30)
        return parse_ppm(raw)

    def grab(self, rect):
        """The screen within `rect` (left, top, width, height) at once, as an Image of that
        size (pixel (0, 0) is the rectangle's top-left)."""
        with XDisplay(self.server.display) as x:
            return x.grab(*rect)
