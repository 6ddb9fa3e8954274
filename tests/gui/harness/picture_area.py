"""The main window's picture area as a person reads it: the board it shows, waited for and
compared with the boards the engine computes, read back and found among them."""

from .board_picture import cell_size, compare_picture, read_board
from .layout import IMG_BOTTOM_GAP, IMG_LEFT, IMG_RIGHT_GAP, IMG_TOP
from .polling import poll_until
from .report import TestFailure


class PictureArea:
    """What MainWindow reads off its picture area. Needs of the window: `d` (the Desktop),
    `engine` and `seed` (the boards it must show), `background`, `geometry()`, and
    `screenshot()` and `grab(rect)`, which read the screen as a person looks at it."""

    def picture_area(self, geometry=None):
        """oImg on screen: (left, top, width, height), following its four anchors."""
        g = geometry or self.geometry()
        return (g["x"] + IMG_LEFT, g["y"] + IMG_TOP, g["width"] - IMG_LEFT - IMG_RIGHT_GAP,
                g["height"] - IMG_TOP - IMG_BOTTOM_GAP)

    def read_background(self, shot=None):
        """The window background, where no control is: just inside the client's top-left."""
        g = self.geometry()
        x, y = g["x"] + 2, g["y"] + 2
        self.background = (shot.pixel(x, y) if shot
                           else self.grab((x, y, 1, 1)).pixel(0, 0))
        return self.background

    def shows(self, shot, board, detail=False, area=None):
        """None when the picture area shows `board` (None or []: nothing) fitted as the program
        fits it, else what differs."""
        left, top, w, h = area or self.picture_area()
        if not board:
            return compare_picture(shot, (left, top), [], 0, w, h, self.background, detail)
        cs = cell_size(len(board[0]), len(board), w, h)
        return compare_picture(shot, (left, top), board, cs, w, h, self.background, detail)

    def wait_picture(self, board, what, timeout=15):
        """Polls screenshots until the picture area shows `board`; returns the screenshot."""
        area = self.picture_area()
        last = []

        def shown():
            last[:] = [self.screenshot()]
            if self.shows(last[0], board, area=area) is None:
                return last[0]
            proc = self.d.program.proc
            if proc.poll() is not None:
                raise TestFailure(f"{what}: the program exited ({proc.returncode})")
            return None

        return poll_until(shown, timeout, every=0.1, failure=lambda: (
            f"{what}: after {timeout} s the picture still differs: "
            + self.shows(last[0], board, detail=True, area=area)))

    def picture_bytes(self, shot=None, exclude=None):
        """The picture area's pixels; those inside `exclude` (a screen rectangle left, top,
        width, height: another window over it) are left out."""
        left, top, w, h = self.picture_area()
        shot = shot or self.screenshot()
        if not exclude:
            return shot.crop(left, top, w, h)
        ex, ey, ew, eh = exclude
        rows = []
        for y in range(top, top + h):
            row = shot.row(left, y, w)
            if ey <= y < ey + eh:
                a = min(max(ex - left, 0), w)
                b = min(max(ex + ew - left, 0), w)
                row = row[:a * 3] + row[b * 3:]
            rows.append(row)
        return b"".join(rows)

    def stays(self, reference, seconds, what, exclude=None):
        """Fails if the picture area differs from `reference` (picture_bytes with the same
        `exclude`) at any screenshot taken during the next `seconds`."""
        if poll_until(lambda: self.picture_bytes(exclude=exclude) != reference, seconds, 0.1):
            raise TestFailure(f"{what}: the picture changed")

    def wait_change(self, reference, timeout, what, exclude=None):
        """Polls until the picture area differs from `reference` (picture_bytes with the same
        `exclude`); returns the new bytes."""
        def changed():
            now = self.picture_bytes(exclude=exclude)
            return now if now != reference else None

        return poll_until(changed, timeout,
                          failure=f"{what}: the picture did not change within {timeout} s")

    def stopped_generation(self, columns, rows, maxgen, what, timeout=60):
        """The generation <= maxgen of a columns x rows board from this window's seed that a
        stopped run left on screen: read off the picture and found by the engine, the same at
        two screenshots in a row (pictures sent before the stop may still be on their way, as
        across a network)."""
        area = self.picture_area()
        cs = cell_size(columns, rows, area[2], area[3])
        last = [None]

        def settled():
            # The engine is asked once the same board showed twice: a search through thousands
            # of large boards takes seconds.
            board = read_board(self.screenshot(), area[:2], columns, rows, cs)
            seen, last[0] = last[0], board
            return self.engine.find(board, self.seed, maxgen) if board and board == seen else None

        return poll_until(settled, timeout, every=0.2, failure=(
            f"{what}: the picture is no generation up to {maxgen}, or it kept changing"))

    def settled_generation(self, boards, what, timeout=15):
        """Waits until the picture shows one of `boards` ({generation: board}, all of one size)
        and still shows it at the next screenshot; returns that generation."""
        index = {}
        for g in sorted(boards, reverse=True):
            index["\n".join(boards[g])] = g  # the earliest generation wins
        some = next(iter(boards.values()))
        columns, rows = len(some[0]), len(some)
        area = self.picture_area()
        cs = cell_size(columns, rows, area[2], area[3])
        last = [None]

        def settled():
            shot = self.screenshot()
            seen = read_board(shot, area[:2], columns, rows, cs)
            found = index.get("\n".join(seen)) if seen else None
            if found is not None and self.shows(shot, boards[found], area=area) is not None:
                found = None
            if found is not None and found == last[0]:
                return found
            last[0] = found
            return None

        return poll_until(settled, timeout, every=0.15, failure=(
            f"{what}: the picture is none of generations {min(boards)}..{max(boards)}, or it "
            "kept changing"))
