"""What the GUI scenarios share: a private X server with a window manager, the program started
with a frozen wall clock, clicks and typing, screenshots, and the boards the engine computes.

Standard library only. Every call that could block has a timeout. Scenarios import what they
use from here (`from harness import Desktop, start_main, ...`); each name comes from the module
that holds it:

    report         TestFailure, log
    polling        poll_until
    host           the source tree, ImageMagick, required programs
    layout         the windows' titles, sizes and controls from the program's layout files
    facts          what the program's own code says of itself (program_facts)
    engine         the boards expected_board computes
    image          Image and the picture files, text drawn in a rectangle
    board_picture  a board as pixels, compared with the screen and read back off it
    xlib           the X server through Xlib (ctypes)
    xcursor        the mouse cursor the X server shows (XFIXES)
    xserver        the private Xvfb, or monitors side by side (Xephyr on an Xvfb), the slow
                   link to it (slow_link.py, a process of its own)
    window_manager the window managers and one running
    program        the program in its sandbox, its exit and sanitizer reports
    browser        the fake web browser
    windows        the program's windows
    window_watcher a thread timing windows and the focus
    input          the mouse and the keyboard
    screen         screenshots
    desktop        Desktop, all of the above for one scenario
    main_window    MainWindow, start_main
    title_window   the title picture as it must show
    scenario       Scenario, the command line
"""

from .desktop import Desktop
from .engine import Engine
from .facts import program_facts
from .host import repo_root, require, tool
from .layout import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI,
                     CLIENT_H, CLIENT_W, ERROR_NAME_RE, FIELD_TEXTS, MAIN_LAYOUT, MAIN_NAME_RE,
                     MAIN_TITLE, MAX_CLIENT_W, MIN_CLIENT_H, SPLASH_LAYOUT, SPLASH_NAME_RE,
                     SPLASH_TITLE, TXT_HEIGHT, TXT_TIMER, TXT_WIDTH)
from .main_window import MainWindow, start_main
from .polling import poll_until
from .program import cpu_seconds
from .report import TestFailure, log
from .scenario import Scenario, add_wm_option, args
from .title_window import SplashPicture, wait_splash_drawn
from .window_manager import window_manager
from .window_watcher import WindowWatcher
from .xcursor import BUSY_NAMES, XC_WATCH, CursorProbe, CursorWatcher
from .xlib import send_wm_delete

__all__ = [
    "Desktop",
    "Engine",
    "program_facts",
    "repo_root", "require", "tool",
    "BTN_ARRESTO", "BTN_AVVIO", "BTN_CASUALE", "BTN_GENERAZIONE", "BTN_INFORMAZIONI",
    "CLIENT_H", "CLIENT_W", "ERROR_NAME_RE", "FIELD_TEXTS", "MAIN_LAYOUT", "MAIN_NAME_RE",
    "MAIN_TITLE", "MAX_CLIENT_W", "MIN_CLIENT_H", "SPLASH_LAYOUT", "SPLASH_NAME_RE",
    "SPLASH_TITLE", "TXT_HEIGHT", "TXT_TIMER", "TXT_WIDTH",
    "MainWindow", "start_main",
    "poll_until",
    "cpu_seconds",
    "TestFailure", "log",
    "Scenario", "add_wm_option", "args",
    "SplashPicture", "wait_splash_drawn",
    "window_manager",
    "WindowWatcher",
    "BUSY_NAMES", "XC_WATCH", "CursorProbe", "CursorWatcher",
    "send_wm_delete",
]
