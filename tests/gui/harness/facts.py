"""What the program's own code says of itself, for the checks that need a number or an address
the program defines: asked once of `program_facts`, which is built from that code beside
`expected_board`, so the tests never copy or read the program's source.

program_facts prints one fact a line, its name then its values, each after a single space:

    page-address https://...
    default-board 20 10

and, asked with `describe COLUMNS ROWS LIVE`, what a screen reader is told of such a board."""

import functools
import os
import subprocess

from .report import TestFailure


class ProgramFacts:
    """The facts, each typed as the checks use it."""

    def __init__(self, values, path=None):
        """values: {fact name: [its values as printed]}; path: program_facts itself, asked
        for descriptions."""
        self.values, self.path = values, path
        self.descriptions = {}  # (columns, rows, live) -> text
        # The address "Informazioni" opens.
        self.page_address = self.text("page-address")
        # The columns and rows a size field holding no number stands for.
        self.default_board = tuple(self.numbers("default-board", 2))
        # How wide or high a window with no limit of its own may be made.
        self.largest_client_side = self.numbers("largest-client-side", 1)[0]
        # Bytes the program keeps free besides a board.
        self.memory_margin = self.numbers("memory-margin", 1)[0]
        # Seconds "Informazioni" holds the program on the title picture before the web page.
        self.title_pause = self.numbers("title-pause-ms", 1)[0] / 1000

    def description(self, board):
        """What the board picture tells a screen reader of `board` (rows of '0'/'1'; None or
        []: no board yet), in the program's own words."""
        columns, rows = (len(board[0]), len(board)) if board else (0, 0)
        key = (columns, rows, sum(row.count("1") for row in board) if board else 0)
        if key not in self.descriptions:
            out = subprocess.run([self.path, "describe", *map(str, key)], capture_output=True,
                                 encoding="utf-8", timeout=30)
            if out.returncode != 0 or not out.stdout.endswith("\n"):
                raise TestFailure(f"{self.path} describe {key} failed ({out.returncode}): "
                                  f"{out.stderr}")
            self.descriptions[key] = out.stdout[:-1]
        return self.descriptions[key]

    def fact(self, name, count):
        if name not in self.values:
            raise TestFailure(f"program_facts told no {name}")
        if len(self.values[name]) != count:
            raise TestFailure(f"program_facts told {name} with {len(self.values[name])} "
                              f"values, not {count}")
        return self.values[name]

    def text(self, name):
        return self.fact(name, 1)[0]

    def numbers(self, name, count):
        values = self.fact(name, count)
        if not all(v.isdigit() for v in values):
            raise TestFailure(f"program_facts told {name} {' '.join(values)}: not numbers")
        return [int(v) for v in values]


def parse_facts(text):
    """{fact name: [values]} of program_facts' output."""
    values = {}
    for line in text.splitlines():
        name, *rest = line.split(" ")
        if not name or not rest or "" in rest:
            raise TestFailure(f"program_facts printed a malformed line {line!r}")
        if name in values:
            raise TestFailure(f"program_facts told {name} twice")
        values[name] = rest
    return values


def facts_program(expected_board):
    """program_facts' path: it is built into the folder expected_board is in."""
    return os.path.join(os.path.dirname(os.path.abspath(expected_board)), "program_facts")


@functools.lru_cache(maxsize=None)
def program_facts(expected_board):
    """The program's facts (a ProgramFacts), from the program_facts beside `expected_board`."""
    path = facts_program(expected_board)
    if not os.path.exists(path):
        raise TestFailure(f"no {path}: build the target program_facts")
    out = subprocess.run([path], capture_output=True, encoding="utf-8", timeout=30)
    if out.returncode != 0:
        raise TestFailure(f"{path} failed ({out.returncode}): {out.stderr}")
    return ProgramFacts(parse_facts(out.stdout), path)
