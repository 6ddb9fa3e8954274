"""A board as pixels: how the program must draw one in its picture area (cells of a whole
number of pixels from the top-left corner, live black, dead white, the window background
around), compared with the screen, and read back off it."""

BLACK, WHITE = (0, 0, 0), (255, 255, 255)


def cell_size(columns, rows, img_w, img_h):
    return min(img_w // columns, img_h // rows)


def expected_rows(board, cs, img_w, img_h, background):
    """The oImg area as it must look: the board at cs pixels per cell from its top-left corner,
    the window background around it. Returns one bytes row per pixel row."""
    bg = bytes(background)
    rows_out = []
    pic_w = len(board[0]) * cs if board else 0
    pic_h = len(board) * cs
    if cs <= 0:
        pic_w = pic_h = 0
    black, white = bytes(BLACK) * cs, bytes(WHITE) * cs
    tail = bg * (img_w - pic_w)
    for y in range(img_h):
        if y < pic_h:
            if y % cs == 0:
                line = b"".join(black if c == "1" else white for c in board[y // cs]) + tail
            rows_out.append(line)
        else:
            rows_out.append(bg * img_w)
    return rows_out


def compare_picture(shot, origin, board, cs, img_w, img_h, background, detail=True):
    """None when the oImg area at `origin` (screen) shows exactly `board` at cs pixels per cell
    from its top-left corner, surrounded by background; else a description of what differs
    ("differs" only, when detail is False)."""
    ox, oy = origin
    want = expected_rows(board, cs, img_w, img_h, background)
    if all(shot.row(ox, oy + y, img_w) == want[y] for y in range(img_h)):
        return None
    if not detail:
        return "differs"
    bad_cells, bad_outside, first = set(), 0, None
    for y in range(img_h):
        got = shot.row(ox, oy + y, img_w)
        if got == want[y]:
            continue
        for x in range(img_w):
            if got[x * 3:x * 3 + 3] != want[y][x * 3:x * 3 + 3]:
                if first is None:
                    first = (x, y, tuple(got[x * 3:x * 3 + 3]), tuple(want[y][x * 3:x * 3 + 3]))
                if cs > 0 and x < len(board[0]) * cs and y < len(board) * cs:
                    bad_cells.add((x // cs, y // cs))
                else:
                    bad_outside += 1
    x, y, got, wanted = first
    return (f"{len(bad_cells)} of {len(board) * len(board[0]) if cs > 0 else 0} cells and "
            f"{bad_outside} pixels around the picture differ; first at picture pixel ({x},{y}): "
            f"got {got}, want {wanted}")


def read_board(shot, origin, columns, rows, cs):
    """The board shown at `origin`, read at each cell's centre; None where a centre is neither
    black nor white."""
    ox, oy = origin
    out = []
    for r in range(rows):
        line = []
        for c in range(columns):
            p = shot.pixel(ox + c * cs + cs // 2, oy + r * cs + cs // 2)
            if p == BLACK:
                line.append("1")
            elif p == WHITE:
                line.append("0")
            else:
                return None
        out.append("".join(line))
    return out
