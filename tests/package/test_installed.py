"""The installed package's program judged from the screen (judged.py) on a private X server:
the installed package's test, run by autopkgtest (debian/tests/fill-and-step).

    PYTHONPATH=tests/gui python3 tests/package/test_installed.py /usr/bin/orvanto EXPECTED_BOARD"""

import sys

from harness import Desktop, Scenario
from judged import judge_from_screen


def main():
    if len(sys.argv) != 3:
        sys.exit(f"usage: {sys.argv[0]} PROGRAM EXPECTED_BOARD_TOOL")
    program, tool_path = sys.argv[1:]
    sc = Scenario("installed package")

    def body():
        with Desktop(program, "installed") as d:
            judge_from_screen(sc, d, tool_path, f"as {program}")

    return sc.main(body)


if __name__ == "__main__":
    sys.exit(main())
