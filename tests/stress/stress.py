#!/usr/bin/env python3
"""Stress run: a seeded random sequence of what a person can do to the main window, fired as
fast as the X server takes it, against the real program on a private Xvfb with openbox.

    stress.py [--seed S] [--events N] [--check-every K] [--wm WM] ORVANTO EXPECTED_BOARD

Clicks on every button; texts typed into the three fields (numbers in every syntax the fields
accept, huge, negative and out-of-range values, blanks, letters, long and non-ASCII texts);
runs at 0-5 ms; resizes from 1 px wide to the highest a window can be; "Informazioni" with a
desktop browser (first program start) and without one (second start); boards too large for
memory, whose error report is answered "Continua". The sequence depends on the seed alone:
the same --seed and --events replay it.

Judged by: the program never ends on its own, each error report appears exactly when the board
typed in is too large, the browser gets exactly one call per "Informazioni" click while one is
installed, every check (a fill of a known size plus a few steps, compared with the boards the
engine computes, at the window's size read back from the X server) matches, each start ends
with exit code 0 when the window is closed, and no sanitizer report appears on its stderr."""

import argparse
import collections
import os
import random
import shutil
import subprocess
import sys
import time

from harness import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI,
                     CLIENT_H, CLIENT_W, ERROR_NAME_RE, FIELD_TEXTS, MAX_CLIENT_W, MIN_CLIENT_H,
                     TXT_HEIGHT, TXT_TIMER, TXT_WIDTH, Desktop, Engine, MainWindow, TestFailure,
                     add_wm_option, log, poll_until, program_facts, repo_root, send_wm_delete,
                     window_manager)

# Client rectangles of what can be clicked; "Informazioni" is anchored right (see ranges_at).
CONTROLS = {"txtWidth": TXT_WIDTH, "txtHeight": TXT_HEIGHT, "Casuale": BTN_CASUALE,
            "Generazione": BTN_GENERAZIONE, "txtTimer": TXT_TIMER, "Avvio": BTN_AVVIO,
            "Arresto": BTN_ARRESTO}
INFO_RIGHT = CLIENT_W - BTN_INFORMAZIONI[0]
INFO_TOP, INFO_W, INFO_H = BTN_INFORMAZIONI[1:]
X_LARGEST = 32767  # the largest side an X window can have

# Boards up to this many cells are filled; those needing more than twice the physical memory
# must be refused with the error report. Sizes in between would really be allocated (gigabytes):
# the sequence never fills them.
SAFE_CELLS = 2000 * 2000
PHYSICAL = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")

# Program output that means a sanitizer found something.
REPORT_MARKERS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer")


# ---------------------------------------------------------------------------------------------
# What the program makes of a field and of a board size

class ProgramCode:
    """The program's own number parser and board layout, asked through `expected_board ask`
    (one process for the whole run), so that the run predicts exactly what the program does."""

    def __init__(self, tool_path):
        self.proc = subprocess.Popen([tool_path, "ask"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, encoding="utf-8")
        self.cache = {}

    def ask(self, line):
        assert "\n" not in line, line
        if line not in self.cache:
            self.proc.stdin.write(line + "\n")
            self.proc.stdin.flush()
            answer = self.proc.stdout.readline()
            if not answer:
                raise TestFailure(f"expected_board ask ended at {line!r}")
            self.cache[line] = answer.strip()
        return self.cache[line]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


program_code = None  # a ProgramCode, set by main
facts = None  # the program's facts (harness.program_facts), set by main


def max_client_h():
    """The highest the main window can be made: it has no height limit of its own."""
    return facts.largest_client_side


def parse_field(text):
    """The number a field holds (ParseIntField), or None."""
    answer = program_code.ask("field " + text)
    return None if answer == "none" else int(answer)


def board_size(texts):
    defaults = dict(zip(("txtWidth", "txtHeight"), facts.default_board))

    def one(field):
        value = parse_field(texts[field])
        return max(defaults[field] if value is None else value, 1)
    return one("txtWidth"), one("txtHeight")


def memory_needed(columns, rows):
    """Bytes of the two boards (Board::BytesNeeded)."""
    return int(program_code.ask(f"bytes {columns} {rows}"))


def size_kind(columns, rows):
    if columns * rows <= SAFE_CELLS:
        return "fits"
    if memory_needed(columns, rows) > 2 * PHYSICAL:
        return "too large"
    return "unsafe"


# ---------------------------------------------------------------------------------------------
# Texts

def number_text(rng, value):
    """`value` written in one of the syntaxes the fields accept, picked at random."""
    sign = "-" if value < 0 else rng.choice(["", "", "+"])
    m = abs(value)
    style = rng.choice(["dec", "dec", "$", "x", "X", "0x", "0X", "%", "&"])
    if style == "dec":
        digits = str(m)
    elif style == "%":
        digits = format(m, "b")
    elif style == "&":
        digits = format(m, "o")
    else:
        digits = "".join(rng.choice([c.lower(), c.upper()]) for c in format(m, "x"))
    prefix = "" if style == "dec" else style
    blanks = " " * rng.choice([0, 0, 0, 1, 3])
    text = blanks + sign + prefix + digits
    assert parse_field(text) == value, (text, value)
    return text


# The run puts these on the keyboard before it starts (see give_keys). At most one piece carries
# ASCII digits, so that what is left should a character be lost is never a large number.
NON_ASCII = ["àèìòù", "perché", "１２", "日本語", "ß", "€", "Ωmega", "😀", "½", "٣"]
NON_ASCII_DIGITS = ["12€", "–5", "€7"]
LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
JUNK = ["12abc", "7 ", "0x", "$", "%", "&", "+", "-", "--5", "0x-5", "1e3", "3.5", "0b101",
        "%102", "&9", "$g", "x", "+-1", " - 4", "0xx1", "1,000"]


def field_text(rng, field):
    """(category, text) for a field; the timer field mostly gets short intervals."""
    category = rng.choices(
        ["number", "huge", "negative", "out of range", "blank", "letters", "long", "non-ASCII"],
        weights=[40, 6, 7, 7, 6, 12, 10, 12])[0]
    if category == "number":
        if field == "txtTimer":
            value = rng.choice([0, 1, 2, 3, 4, 5, rng.randint(6, 200), rng.randint(200, 3000)])
        else:
            value = rng.choice([rng.randint(1, 60), rng.randint(1, 120), rng.randint(0, 400),
                                rng.randint(400, 2000)])
        return category, number_text(rng, value)
    if category == "huge":
        return category, number_text(rng, rng.choice([100000, 2 ** 31 - 1,
                                                      rng.randint(100000, 2 ** 31 - 1)]))
    if category == "negative":
        return category, number_text(rng, rng.choice([-1, -(2 ** 31), rng.randint(-2 ** 31, -1)]))
    if category == "out of range":
        m = rng.choice([2 ** 31, 2 ** 32, rng.randint(2 ** 31, 10 ** 15)])
        if rng.random() < 0.3:
            m = -(m + 1)
        style = rng.choice(["{}", "${:x}", "0x{:X}", "%{:b}", "&{:o}"])
        return category, ("-" if m < 0 else "") + style.format(abs(m))
    if category == "blank":
        return category, rng.choice(["", " ", "   "])
    if category == "letters":
        if rng.random() < 0.5:
            return category, rng.choice(JUNK)
        return category, "".join(rng.choice(LETTERS) for _ in range(rng.randint(1, 12)))
    if category == "long":
        n = rng.randint(100, 400)
        kind = rng.randrange(3)
        if kind == 0:  # leading zeros: still a small number
            return category, "0" * n + str(rng.randint(1, 90))
        if kind == 1:  # leading blanks: still a number
            return category, " " * n + str(rng.randint(1, 90))
        return category, "".join(chr(rng.randint(0x21, 0x7E)) for _ in range(n))
    pieces = [rng.choice(NON_ASCII) for _ in range(rng.randint(1, 3))]
    if rng.random() < 0.4:
        pieces.insert(rng.randint(0, len(pieces)), rng.choice(NON_ASCII_DIGITS))
    return category, "".join(pieces)


# ---------------------------------------------------------------------------------------------
# The sequence

def ranges_at(width):
    """Every clickable control's x range [left, right) for a client width."""
    out = {name: (r[0], r[0] + r[2]) for name, r in CONTROLS.items()}
    left = width - INFO_RIGHT
    out["Informazioni"] = (left, left + INFO_W)
    return out


def free_xs(name, widths):
    """x positions that hit `name` and nothing else in each of the layouts of `widths` (the
    program lays its controls out again after a resize when it gets to it: a click sent before
    that lands on the old layout)."""
    xs = None
    for width in widths:
        ranges = ranges_at(width)
        lo, hi = ranges[name]
        ok = {x for x in range(max(lo, 0) + 2, min(hi, width) - 2)
              if not any(a <= x < b for other, (a, b) in ranges.items() if other != name)}
        xs = ok if xs is None else xs & ok
    return sorted(xs or ())


class Sequence:
    """Builds the events from the seed, keeping its own account of the fields' texts and the
    window's size. Events are tuples whose first item is their kind."""

    def __init__(self, seed, count, check_every, min_width):
        self.rng = random.Random(seed)
        self.min_width = min_width
        self.count, self.check_every = count, check_every
        self.events = []
        self.texts = dict(FIELD_TEXTS)
        self.width, self.height = CLIENT_W, CLIENT_H
        self.widths = {self.width}  # layouts a click may still meet
        self.browser = True

    def add(self, *event):
        self.events.append(event)

    def settle(self):
        self.add("settle", self.width, self.height)
        self.widths = {self.width}

    def resize(self, kind):
        rng = self.rng
        if kind == "normal":
            w, h = rng.randint(120, 880), rng.randint(150, 800)
        elif kind == "tiny":
            m = self.min_width
            w, h = rng.choice([m, m + 1, rng.randint(m, 60)]), rng.choice([1, 100, 150, 160])
        else:  # "max": the width is capped, the height is not (beyond the screen)
            w, h = rng.choice([880, 1500, 4000]), rng.choice([1200, 4000, X_LARGEST])
        self.width = min(max(w, 1), MAX_CLIENT_W)
        self.height = min(max(h, MIN_CLIENT_H), max_client_h())
        self.widths.add(self.width)
        self.add("resize", kind, w, h)

    def point(self, name):
        """A client point that hits `name` whichever layout the program is at; resizes and
        waits first when there is none."""
        if not free_xs(name, self.widths):
            if not free_xs(name, {self.width}):
                while not free_xs(name, {self.width}):
                    self.resize("normal")
            self.settle()
        x = self.rng.choice(free_xs(name, self.widths))
        top, height = (INFO_TOP, INFO_H) if name == "Informazioni" else CONTROLS[name][1::2]
        return x, self.rng.randint(top + 3, top + height - 4)

    def click(self, name):
        self.add("click", name, *self.point(name))

    def type(self, field, category, text):
        x, y = self.point(field)
        self.texts[field] = text
        # Non-ASCII characters are typed through a keymap change each: slower.
        delay = 4 if text.isascii() else 12
        self.add("type", field, category, text, delay, x, y)

    def casuale(self):
        """Casuale on the fields as they are, after making them safe if needed."""
        while size_kind(*board_size(self.texts)) == "unsafe":
            field = self.rng.choice(["txtWidth", "txtHeight"])
            self.type(field, "number", number_text(self.rng, self.rng.randint(1, 120)))
        columns, rows = board_size(self.texts)
        x, y = self.point("Casuale")
        too_large = size_kind(columns, rows) == "too large"
        self.add("casuale", columns, rows, too_large, x, y)
        if too_large:
            self.widths = {self.width}  # it has caught up when its report is answered

    def too_large(self):
        rng = self.rng
        while True:
            choice = rng.randrange(3)
            huge = lambda: number_text(rng, rng.choice([100000, 2 ** 31 - 1,  # noqa: E731
                                                        rng.randint(100000, 2 ** 31 - 1)]))
            if choice == 0:
                texts = {"txtWidth": huge(), "txtHeight": huge()}
            elif choice == 1:
                texts = {"txtWidth": huge(), "txtHeight": number_text(rng, rng.randint(1, 50))}
            else:
                texts = {"txtWidth": number_text(rng, rng.randint(1, 3)), "txtHeight": huge()}
            if size_kind(*board_size({**self.texts, **texts})) == "too large":
                break
        for field, text in texts.items():
            if text != self.texts[field]:
                self.type(field, "huge", text)
        self.casuale()

    def check(self):
        """A fill of a known size and a few steps, at a window size fully on screen."""
        rng = self.rng
        while True:  # a width at which the fields and both buttons can be clicked
            w, h = rng.randint(200, 880), rng.randint(150, 800)
            if all(free_xs(n, {w}) for n in ("txtWidth", "txtHeight", "Casuale", "Generazione")):
                break
        self.width, self.height = w, h
        self.add("resize", "check", w, h)
        self.settle()
        columns = rng.randint(1, min(w - 6, rng.choice([12, 40, 120, 400])))
        rows = rng.randint(1, min(h - 65, rng.choice([12, 40, 120, 400])))
        for field, value in (("txtWidth", columns), ("txtHeight", rows)):
            self.type(field, "number", number_text(rng, value))
        self.add("check", columns, rows, rng.randint(1, 4), *self.point("Casuale"),
                 *self.point("Generazione"))

    def build(self):
        rng = self.rng
        half = self.count // 2
        # One Informazioni in each half at least, each half with or without a browser.
        info_at = {rng.randrange(0, max(half, 1)), rng.randrange(half, self.count)}
        next_check = self.check_every or self.count + 1
        step = 0
        while step < self.count:
            if step >= half and self.browser:
                self.check()
                self.add("restart")
                self.browser = False
                self.texts = dict(FIELD_TEXTS)
                self.width, self.height, self.widths = CLIENT_W, CLIENT_H, {CLIENT_W}
            if step >= next_check:
                self.check()
                next_check += self.check_every
            before = len(self.events)
            if step in info_at:
                self.click("Informazioni")
            else:
                what = rng.choices(
                    ["Casuale", "Generazione", "Avvio", "Arresto", "run", "type", "resize",
                     "Informazioni", "too large"],
                    weights=[12, 14, 8, 7, 8, 36, 8, 1.2, 3])[0]
                if what == "Casuale":
                    self.casuale()
                elif what == "run":
                    self.type("txtTimer", "interval", number_text(rng, rng.randint(0, 5)))
                    self.click("Avvio")
                elif what == "type":
                    field = rng.choice(["txtWidth", "txtWidth", "txtHeight", "txtHeight",
                                        "txtTimer"])
                    self.type(field, *field_text(rng, field))
                elif what == "resize":
                    self.resize(rng.choices(["normal", "tiny", "max"], weights=[6, 2, 2])[0])
                elif what == "too large":
                    self.too_large()
                else:
                    self.click(what)
            step += sum(1 for e in self.events[before:] if e[0] not in ("settle", "restart"))
        self.check()
        return self.events


def summary(events):
    kinds = collections.Counter()
    browser = True
    for e in events:
        if e[0] == "click":
            kinds[f"click {e[1]}" + ((" (browser)" if browser else " (no browser)")
                                     if e[1] == "Informazioni" else "")] += 1
        elif e[0] == "type":
            kinds[f"type {e[2]}"] += 1
        elif e[0] == "resize":
            kinds[f"resize {e[1]}"] += 1
        elif e[0] == "casuale":
            kinds["click Casuale, too large: error report" if e[3] else "click Casuale"] += 1
        elif e[0] == "restart":
            browser = False
            kinds["restart without a browser"] += 1
        else:
            kinds[e[0]] += 1
    return kinds


# ---------------------------------------------------------------------------------------------
# Running it

class Runner:
    def __init__(self, d, tool_path, events, log_path):
        self.d, self.tool_path, self.events = d, tool_path, events
        self.log = open(log_path, "w")
        self.w = None
        self.info_clicks = 0  # while the browser is installed
        self.done = []
        self.stderr_copies = []

    def x(self, *argv, timeout=15):
        self.d.input.xdotool(*argv, timeout=timeout)

    # -- the program's state --

    def start(self, browser):
        self.browser = browser
        if browser:
            self.d.browser.install()
        else:
            self.d.browser.uninstall()
        # Sanitizer build: leaks are reported at exit, the toolkit's own caches aside.
        supp = os.path.join(repo_root(), "tools", "lsan-gtk.supp")
        env = {"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:verify_asan_link_order=0",
               "LSAN_OPTIONS": f"suppressions={supp}:print_suppressions=0"}
        self.w = MainWindow(self.d, Engine(self.tool_path)).start(extra_env=env)

    def alive(self, what):
        code = self.d.program.proc.poll()
        if code is not None:
            raise TestFailure(f"the program ended (exit code {code}) {what}")

    def handled(self, *argv, timeout=60):
        """Sends the xdotool command `argv` (a key or click) and returns once the program has
        handled it: the window's user time (_NET_WM_USER_TIME), which GDK sets from the time
        stamp of each key and button press it handles, passes a moment of the X server's clock
        (monotonic milliseconds) taken before sending. Input that another window of the program
        took instead (its own user time passes that moment) fails at once, naming the window
        and where the keyboard focus is: that is not a program too slow to answer."""
        mark = int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000) & 0xFFFFFFFF
        time.sleep(0.01)  # the server's clock is read coarsely: let it pass `mark`
        self.x(*argv)
        deadline = time.monotonic() + timeout
        next_look = time.monotonic() + 0.5
        while True:
            if self.user_time_passed(self.w.wid, mark):
                return
            self.alive(f"while waiting for it to handle {argv}")
            now = time.monotonic()
            if now > next_look or now > deadline:
                next_look = now + 0.5
                elsewhere = [wid for wid in self.program_windows()
                             if wid != self.w.wid and self.user_time_passed(wid, mark)]
                if elsewhere:
                    raise TestFailure(
                        f"the input {argv} went to the window {self.window_label(elsewhere[0])}"
                        f", not to the main window; keyboard focus now: {self.focus_label()}")
                if now > deadline:
                    raise TestFailure(f"the program did not handle {argv} within {timeout} s "
                                      f"(no window of it took the input; keyboard focus: "
                                      f"{self.focus_label()})")
            time.sleep(0.01)

    def user_time_passed(self, wid, mark):
        stamp = self.d.windows.user_time(wid)
        return stamp is not None and 0 < (stamp - mark) % 2 ** 32 < 2 ** 31

    def program_windows(self):
        out = self.d.server.run(["xdotool", "search", "--pid", str(self.d.program.proc.pid)],
                                check=False)
        return [int(w) for w in out.split()]

    def window_label(self, wid):
        name = self.d.server.run(["xdotool", "getwindowname", str(wid)], check=False).strip()
        return f"{name!r} ({wid:#x})"

    def focus_label(self):
        wid = self.focus()
        if wid is None:
            return "none"
        ours = " (the main window)" if wid == self.w.wid else \
            ("" if wid in self.program_windows() else ", not a window of the program")
        return self.window_label(wid) + ours

    def sync(self):
        """Returns once the program has handled the input sent so far, and laid itself out
        again after a resize (done in an idle handler)."""
        self.refocus()
        self.handled("key", "shift")
        time.sleep(0.02)

    def refocus(self):
        """Gives the main window the keyboard back where the window manager left it with none
        of the program's windows: openbox now and then takes it to a window of its own after
        the main window shrank to a pixel. A person clicks the window; the run asks the window
        manager to activate it, which touches no control."""
        if self.focus() in self.program_windows():
            return
        before = self.focus_label()
        self.x("windowactivate", self.w.wid)
        poll_until(lambda: self.focus() in self.program_windows(), 10,
                   failure=lambda: f"the main window did not get the keyboard back from "
                   f"{before}; keyboard focus now: {self.focus_label()}")
        log(f"  gave the main window the keyboard back (it was with {before})")

    def focus(self):
        out = self.d.server.run(["xdotool", "getwindowfocus"], check=False).strip()
        return int(out) if out.isdigit() else None

    def wait_size(self, width, height, timeout=20):
        """Waits for the client area the window's size hints give, at a place that holds. A
        height taller than the screen is the window manager's to cut (openbox lets the window
        grow past the screen, metacity and xfwm4 keep it on it): then any height up to it will
        do, once it holds."""
        last = [None]

        def settled():
            g = self.w.geometry()
            held, last[0] = g == last[0], g
            if not held:
                return None
            if (g["width"], g["height"]) == (width, height):
                return g
            if height > self.d.SCREEN_H and g["width"] == width and \
                    MIN_CLIENT_H <= g["height"] < height:
                return g
            return None

        return poll_until(settled, timeout, every=0.3 if height > self.d.SCREEN_H else 0.05,
                          failure=lambda: f"client area {last[0]['width']} x "
                          f"{last[0]['height']}, asked for {width} x {height}")

    def reachable(self, x, y):
        """Brings the window back on screen where the client point (x, y) is off it, as a
        person drags it back: openbox keeps the place of a window taller than the screen after
        it shrinks again, partly above the screen's top, and a pointer sent there stops at the
        edge and clicks something else."""
        d, wid = self.d, self.w.wid

        def on_screen():
            g = self.w.geometry()
            return 0 <= g["x"] + x < d.SCREEN_W and 0 <= g["y"] + y < d.SCREEN_H

        if on_screen():
            return
        g = self.w.geometry()
        left = min(max(g["x"], 0), max(d.SCREEN_W - g["width"], 0))
        self.x("windowmove", wid, left, 40)
        if poll_until(on_screen, 5) is None and g["height"] > d.SCREEN_H:
            # openbox no longer moves a window taller than the screen that lies above it. Made
            # lower than the screen, moved, and given its height back, it is back at the top.
            self.x("windowsize", wid, g["width"], MIN_CLIENT_H)
            self.wait_size(g["width"], MIN_CLIENT_H)
            self.x("windowmove", wid, left, 40)
            self.x("windowsize", wid, g["width"], g["height"])
            self.wait_size(g["width"], g["height"])
        poll_until(on_screen, 20, failure=f"the window is still off screen at client point "
                   f"({x}, {y}) 20 s after moving it back")
        log(f"  moved the window back on screen (client top-left was at {g['x']}, {g['y']})")

    # -- events --

    def run_event(self, e):
        kind = e[0]
        wid = self.w.wid
        if kind in ("click", "type", "casuale"):
            self.reachable(*e[-2:])
        if kind == "click":
            _, name, x, y = e
            self.x("mousemove", "--window", wid, x, y, "click", "1")
            if name == "Informazioni" and self.browser:
                self.info_clicks += 1
        elif kind == "type":
            _, field, _, text, delay, x, y = e
            # The window manager holds a click until it has focused the window, while keys
            # go straight to the focus: sent at once, they would reach the field focused
            # before. So the program has to take the click first.
            self.handled("mousemove", "--window", wid, x, y, "click", "1")
            argv = ["key", "ctrl+a", "key", "BackSpace"]
            if text:
                argv += ["type", "--delay", delay, "--", text]
            self.x(*argv, timeout=30 + len(text) * delay / 100)
        elif kind == "resize":
            _, _, width, height = e
            self.x("windowsize", wid, width, height)
            # The window manager applies a resize in its own time and may move the window with
            # it (openbox moves a window that grows taller than the screen up to the screen's
            # top): a click placed against where the window was would land elsewhere. So the
            # run goes on once the window has its new size and place; the program lays itself
            # out when it gets to it.
            self.wait_size(min(max(width, 1), MAX_CLIENT_W),
                           min(max(height, MIN_CLIENT_H), max_client_h()))
        elif kind == "settle":
            # The window manager applies a resize in its own time, the program lays itself
            # out when it gets to it: wait for both.
            self.wait_size(*e[1:])
            self.sync()
        elif kind == "casuale":
            _, columns, rows, too_large, x, y = e
            self.x("mousemove", "--window", wid, x, y, "click", "1")
            if too_large:
                self.answer_error_report(columns, rows)
        elif kind == "check":
            self.check(*e[1:])
        elif kind == "restart":
            self.stop("first start (with a browser)")
            self.start(browser=False)
        else:
            raise AssertionError(e)

    def answer_error_report(self, columns, rows):
        dialog = self.d.windows.wait_window(ERROR_NAME_RE, 60)
        self.d.input.key(dialog, "Return")
        if self.d.windows.wait_no_window(ERROR_NAME_RE, 30) is None:
            raise TestFailure(f"the error report for {columns} x {rows} is still open 30 s "
                              "after Return")

    def check(self, columns, rows, steps, cx, cy, gx, gy):
        d, w = self.d, self.w
        if d.windows.find_windows(ERROR_NAME_RE):
            raise TestFailure("an error report is open that no board typed in explains")
        size = w.geometry()
        self.reachable(size["width"] - 1, size["height"] - 1)  # the whole picture is read
        g = w.geometry()
        area = w.picture_area(g)
        cs = min(area[2] // columns, area[3] // rows)
        if cs < 1:
            raise TestFailure(f"check: a picture of {area[2]} x {area[3]} has no room for "
                              f"{columns} x {rows} cells: the window is not the size asked for")
        self.x("mousemove", "--window", w.wid, cx, cy, "click", "1")
        boards = w.engine.boards(columns, rows, w.seed, 0, steps)
        # The title window may still cover the picture for up to 3 s after Informazioni.
        try:
            w.wait_picture(boards[0], f"check: Casuale {columns} x {rows} at {cs} px per cell "
                           f"(picture {area[2]} x {area[3]})", timeout=60)
            for _ in range(steps):
                self.x("mousemove", "--window", w.wid, gx, gy, "click", "1")
            w.wait_picture(boards[steps], f"check: {steps} steps of {columns} x {rows}",
                           timeout=60)
        except TestFailure:
            self.record_screen()
            raise
        log(f"  check after {len(self.done)} events: client {g['width']} x {g['height']}, "
            f"picture {area[2]} x {area[3]}, board {columns} x {rows} at {cs} px, "
            f"generation {steps}: as computed")

    def stop(self, what):
        """Closes the window as a person does; the program must end cleanly."""
        d = self.d
        self.sync()
        send_wm_delete(d.server.display, self.w.wid)
        try:
            code = d.program.proc.wait(timeout=60)
        except Exception:
            raise TestFailure(f"{what}: the program did not end within 60 s of the close request")
        copy = os.path.join(d.dir, f"program-{len(self.stderr_copies) + 1}.stderr")
        shutil.copy(d.program.stderr_path, copy)
        self.stderr_copies.append(copy)
        text = d.program.stderr()
        for marker in REPORT_MARKERS:
            if marker in text:
                raise TestFailure(f"{what}: sanitizer report ({marker!r}):\n{text}")
        if code != 0:
            raise TestFailure(f"{what}: exit code {code}, expected 0:\n{text}")
        self.check_browser()
        log(f"  {what}: closed, exit code 0, no sanitizer report")

    def no_extra_browser_calls(self, i, e):
        """The browser is called once per Informazioni click, two seconds after it. A call
        more than the clicks so far means that input meant for something else reached that
        button: caught at the event it follows, with where the keyboard focus is."""
        if not self.browser:
            return
        calls = len(self.d.browser.calls())
        if calls > self.info_clicks:
            raise TestFailure(f"after event {i} {e!r}: the browser was called {calls} times for "
                              f"{self.info_clicks} clicks on Informazioni; keyboard focus: "
                              f"{self.focus_label()}")

    def check_browser(self):
        deadline = time.monotonic() + 20
        while True:
            calls = self.d.browser.calls()
            if len(calls) >= self.info_clicks or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        if len(calls) != self.info_clicks:
            raise TestFailure(f"the browser was called {len(calls)} times for "
                              f"{self.info_clicks} clicks on Informazioni while installed")
        if not calls:
            return
        urls = {(n, arg) for _, n, arg in calls}
        if len(urls) != 1 or next(iter(urls))[0] != 1 or \
                not next(iter(urls))[1].startswith("https://"):
            raise TestFailure(f"the browser got {sorted(urls)}, expected one https address "
                              "as the only argument, every time")
        log(f"  browser called {len(calls)} times with {next(iter(urls))[1]}")

    def record_screen(self):
        """For a failure: the screen, and the program's windows."""
        d = self.d
        server, proc = d.server.process, d.program.proc
        if server is None or server.poll() is not None:
            return
        shot = os.path.join(d.dir, "failure.png")
        d.server.run(["import", "-window", "root", shot], check=False, timeout=30)
        names = []
        if proc and proc.poll() is None:
            for wid in d.windows.find_windows(".*"):
                names.append(d.server.run(["xdotool", "getwindowname", str(wid)],
                                          check=False).strip())
        log(f"  screen at the failure: {shot}; the program's visible windows: {names}")
        if proc and proc.poll() is None and shutil.which("gdb"):
            # Where it is, should it hang.
            trace = os.path.join(d.dir, "failure-backtrace.txt")
            with open(trace, "w") as f:
                subprocess.run(["gdb", "-p", str(proc.pid), "-batch", "-ex",
                                "thread apply all bt 30"], stdout=f, stderr=subprocess.STDOUT,
                               timeout=120, check=False)
            log(f"  the program's threads: {trace}")
        self.recorded = True

    def run(self):
        self.start(browser=True)
        try:
            for i, e in enumerate(self.events):
                # Wall-clock times, to set beside the browser's log.
                self.log.write(f"{time.time():.3f} {i} {e!r}\n")
                self.log.flush()
                self.run_event(e)
                self.done.append(e)
                self.alive(f"after event {i}: {e!r}")
                self.no_extra_browser_calls(i, e)
            self.stop("second start (no browser)")
        except TestFailure:
            if not getattr(self, "recorded", False):
                self.record_screen()
            raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("tool")
    parser.add_argument("--seed", type=int, default=None,
                        help="seed of the sequence (default: from the clock; printed)")
    parser.add_argument("--events", type=int, default=2000)
    parser.add_argument("--check-every", type=int, default=0,
                        help="also check the picture every K events (0: only at each end)")
    parser.add_argument("--min-width", type=int, default=1,
                        help="narrowest client width the tiny resizes ask for (default 1)")
    parser.add_argument("--no-shm", action="store_true",
                        help="an X server without MIT-SHM, as a remote display is")
    add_wm_option(parser)
    a = parser.parse_args()
    seed = a.seed if a.seed is not None else int.from_bytes(os.urandom(4), "little")
    global program_code, facts
    try:
        facts = program_facts(a.tool)
    except TestFailure as e:
        log(f"FAIL stress: {e}")
        return 1
    program_code = ProgramCode(a.tool)
    events = Sequence(seed, a.events, a.check_every, max(a.min_width, 1)).build()
    program_code.close()
    kinds = summary(events)
    replay = f"--seed {seed} --events {a.events}" + \
        (f" --check-every {a.check_every}" if a.check_every else "") + \
        (f" --min-width {a.min_width}" if a.min_width > 1 else "") + \
        (" --no-shm" if a.no_shm else "") + \
        f" --wm {window_manager()}"
    log(f"stress: seed {seed}, {a.events} events (replay: {replay})")
    for k in sorted(kinds):
        log(f"  {kinds[k]:6d}  {k}")
    t0 = time.monotonic()
    runner = None
    try:
        with Desktop(a.binary, "stress",
                     xvfb_args=("-extension", "MIT-SHM") if a.no_shm else ()) as d:
            missing = d.input.give_keys("".join(NON_ASCII + NON_ASCII_DIGITS))
            if missing:
                raise TestFailure(f"no free key code for {''.join(missing)!r}")
            runner = Runner(d, a.tool, events, os.path.join(d.dir, "events.log"))
            try:
                runner.run()
            except BaseException:
                d.failed = True  # keeps the work folder
                raise
    except TestFailure as e:
        done = runner.done if runner else []
        log(f"FAIL stress ({replay}) at event {len(done)} of {len(events)}: {e}")
        log("last events:")
        for i in range(max(0, len(done) - 15), min(len(done) + 1, len(events))):
            log(f"  {i} {events[i]!r}")
        return 1
    log(f"PASS stress ({replay}): {len(events)} events in {time.monotonic() - t0:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
