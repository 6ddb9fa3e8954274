"""The boards the program must show, computed by its own engine through `expected_board` from
the same seed: the tests carry no hand-written pictures."""

import subprocess

from .report import TestFailure


class Engine:
    def __init__(self, tool_path):
        self.path = tool_path

    def boards(self, width, height, seed, first, last):
        """{generation: [row strings]} for the generations first..last."""
        out = subprocess.run([self.path, "board", str(width), str(height), str(seed), str(first),
                              str(last)], capture_output=True, text=True, timeout=120,
                             check=True).stdout
        result, current = {}, None
        for line in out.splitlines():
            if line.startswith("generation "):
                current = []
                result[int(line.split()[1])] = current
            else:
                current.append(line)
        for g, rows in result.items():
            if len(rows) != height or any(len(r) != width for r in rows):
                raise TestFailure(f"expected_board printed a malformed generation {g}")
        return result

    def board(self, width, height, seed, generation=0):
        return self.boards(width, height, seed, generation, generation)[generation]

    def find(self, board, seed, maxgen):
        """The first generation <= maxgen of the board filled from `seed` that equals `board`
        (row strings), or None."""
        out = subprocess.run([self.path, "find", str(len(board[0])), str(len(board)), str(seed),
                              str(maxgen)], input="".join(r + "\n" for r in board),
                             capture_output=True, text=True, timeout=300, check=True).stdout
        return None if out.strip() == "none" else int(out)

    def first_still(self, width, height, seed, maxgen):
        out = subprocess.run([self.path, "still", str(width), str(height), str(seed),
                              str(maxgen)], capture_output=True, text=True, timeout=300,
                             check=True).stdout.strip()
        return None if out == "none" else int(out)
