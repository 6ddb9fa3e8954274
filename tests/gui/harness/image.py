"""Pictures as bytes: screen captures and the PNG files the program shows, read into RGB or
RGBA rows, and what a person reads off them at a glance (is there text?)."""

import subprocess

from .host import tool
from .report import TestFailure

# A pixel whose channels add up to less than this is dark: the ink of text on the theme's light
# background, not the background, a frame or a shadow.
DARK_BELOW = 200
# So many dark pixels in a rectangle are a text drawn there (a caption's first letter has them).
TEXT_DARK_PIXELS = 10


class Image:
    """An RGB picture: rows of width * 3 bytes."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, x, y, width):
        i = (y * self.width + x) * 3
        return self.data[i:i + width * 3]

    def crop(self, x, y, width, height):
        return b"".join(self.row(x, y + r, width) for r in range(height))

    def region_equal(self, other, x, y, width, height):
        return self.crop(x, y, width, height) == other.crop(x, y, width, height)

    def dark_pixels(self, left, top, width, height):
        """How many pixels of the rectangle are dark (see DARK_BELOW)."""
        return sum(1 for y in range(top, top + height) for x in range(left, left + width)
                   if sum(self.pixel(x, y)) < DARK_BELOW)

    def shows_text(self, left, top, width, height):
        """Whether text is drawn within the rectangle."""
        return self.dark_pixels(left, top, width, height) >= TEXT_DARK_PIXELS


def parse_ppm(raw):
    """A binary PPM (P6, maxval 255)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        if raw[pos:pos + 1] == b"#":
            pos = raw.index(b"\n", pos) + 1
            continue
        start = pos
        while not raw[pos:pos + 1].isspace():
            pos += 1
        fields.append(raw[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise TestFailure(f"unexpected picture format {fields[0]!r} maxval {fields[3]!r}")
    width, height = int(fields[1]), int(fields[2])
    data = raw[pos + 1:pos + 1 + width * height * 3]
    if len(data) != width * height * 3:
        raise TestFailure("truncated PPM")
    return Image(width, height, data)


def load_png_rgba(path):
    """(width, height, RGBA bytes) of a PNG file, decoded by ImageMagick."""
    size = subprocess.run([tool("identify"), "-format", "%w %h", path], capture_output=True,
                          text=True, timeout=30, check=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run([tool("convert"), path, "-depth", "8", "rgba:-"], capture_output=True,
                         timeout=30, check=True).stdout
    if len(raw) != width * height * 4:
        raise TestFailure(f"decoding {path}: {len(raw)} bytes for {width}x{height}")
    return width, height, raw
