"""What the screen shows, read whole (ImageMagick's import) or a rectangle at once (Xlib)."""

from .host import tool
from .image import parse_ppm
from .xlib import XDisplay


class Screen:
    """What the screen shows."""

    def __init__(self, server):
        self.server = server

    def screenshot(self):
        """The whole screen (ImageMagick's import)."""
        raw = self.server.run([tool("import"), "-window", "root", "-depth", "8", "ppm:-"],
                              binary=True, timeout=30)
        return parse_ppm(raw)

    def grab(self, rect):
        """The screen within `rect` (left, top, width, height) at once, as an Image of that
        size (pixel (0, 0) is the rectangle's top-left)."""
        with XDisplay(self.server.display) as x:
            return x.grab(*rect)

    def grab_window(self, wid, width, height):
        """What window `wid` itself holds, from its top-left corner: what the program drew in
        it, whether or not a compositing window manager shows it."""
        with XDisplay(self.server.display) as x:
            return x.grab(0, 0, width, height, window=wid)
