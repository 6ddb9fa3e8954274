"""The program's main window on a Desktop: driven through its controls, and its picture area
judged against the boards the engine computes."""

import contextlib
import subprocess
import time

from .board_picture import cell_size, compare_picture, read_board
from .engine import Engine
from .layout import (BTN_GENERAZIONE, ERROR_NAME_RE, IMG_BOTTOM_GAP, IMG_LEFT, IMG_RIGHT_GAP,
                     IMG_TOP, MAIN_NAME_RE, SPLASH_NAME_RE)
from .polling import poll_until
from .report import TestFailure
from .xlib import send_wm_delete


class MainWindow:
    """The program's main window on a Desktop, and the boards it must show."""

    def __init__(self, desktop, engine, seed):
        self.d, self.engine, self.seed = desktop, engine, seed
        self.wid = None
        self.shown_at = None
        self.background = None

    def close(self, timeout=15):
        """Closes the window as a person does, through the window manager: the program must end
        with exit code 0 and no sanitizer report."""
        send_wm_delete(self.d.server.display, self.wid)
        self.d.program.check_clean_exit(timeout)

    def answer_continua(self, dialog, shown, stepped):
        """Return on the error report `dialog` (its one button, Continua): the report closes,
        the program goes on showing the board `shown`, and Generazione steps it to `stepped`."""
        d = self.d
        d.input.key(dialog, "Return")
        if d.windows.wait_no_window(ERROR_NAME_RE, 10) is None:
            raise TestFailure("the error report is still open 10 s after Return")
        if d.program.proc.poll() is not None:
            raise TestFailure(f"Return on the error report ended the program "
                              f"({d.program.proc.returncode})")
        self.wait_picture(shown, "after Continua")
        self.click(BTN_GENERAZIONE)
        self.wait_picture(stepped, "Generazione after Continua")
        d.program.check_no_sanitizer_report()

    def wait_shown(self, timeout=30):
        self.wid = self.d.windows.wait_window(MAIN_NAME_RE, timeout)
        self.shown_at = time.monotonic()
        return self.wid

    def geometry(self):
        return self.d.windows.geometry(self.wid)

    def _map_state(self):
        return self.d.server.run(["xwininfo", "-id", str(self.wid)])

    def iconify(self):
        """Iconifies the window through the window manager; returns once it is unmapped."""
        self.d.input.xdotool("windowminimize", self.wid)
        poll_until(lambda: "IsUnMapped" in self._map_state(), 10,
                   failure="the window was not iconified")

    def restore(self):
        """Shows the iconified window again; returns once it is viewable and in its place."""
        self.d.input.xdotool("windowactivate", self.wid)
        poll_until(lambda: "IsViewable" in self._map_state(), 10,
                   failure="the window did not come back")
        time.sleep(0.3)  # until the window manager has placed it again

    @contextlib.contextmanager
    def covered_whole(self):
        """Another window (xlogo) over the whole of this one, frame and all, for the block."""
        left, top, width, height = self.d.windows.outer_rect(self.wid)
        cover = subprocess.Popen(
            ["xlogo", "-geometry", f"{width + 40}x{height + 40}+{left - 20}+{top - 20}"],
            env=self.d.server.client_env(), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        try:
            poll_until(lambda: self.d.server.run(["xdotool", "search", "--onlyvisible", "--pid",
                                                  str(cover.pid), "--class", "xlogo"],
                                                 check=False).strip(), 10,
                       failure="xlogo did not appear over the window")
            yield
        finally:
            cover.terminate()
            cover.wait(timeout=10)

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
                           else self.d.screen.grab((x, y, 1, 1)).pixel(0, 0))
        return self.background

    def click(self, rect):
        self.d.input.click_control(self.wid, rect)

    def set_field(self, rect, text):
        self.d.input.set_field(self.wid, rect, text)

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
            last[:] = [self.d.screen.screenshot()]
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
        shot = shot or self.d.screen.screenshot()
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
            board = read_board(self.d.screen.screenshot(), area[:2], columns, rows, cs)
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
            shot = self.d.screen.screenshot()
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


def start_main(d, tool_path, extra_env=None, wait_title_gone=True):
    """Starts the program; returns its MainWindow once the title window has gone (it would
    cover the board) and the background colour is known. tool_path: expected_board, or None
    where no board is compared."""
    engine = Engine(tool_path) if tool_path else None
    seed = d.program.fake_seed()
    d.program.start(extra_env)
    w = MainWindow(d, engine, seed)
    w.wait_shown()
    if wait_title_gone:
        # It appears just after the main window: first see it, then see it go.
        poll_until(lambda: bool(d.windows.find_windows(SPLASH_NAME_RE)), 5, every=0.03)
        if d.windows.wait_no_window(SPLASH_NAME_RE, 15) is None:
            raise TestFailure("the title window is still up 15 s after start")
        d.input.park_mouse()
        w.read_background()
    return w
