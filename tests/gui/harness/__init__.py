"""What the GUI scenarios share: a private X server with a window manager, the program started
with a frozen wall clock, clicks and typing, screenshots, and the boards the engine computes.

Standard library only. Every call that could block has a timeout. A scenario is one body run by
`run_scenario` (tests/gui/README.md); it imports what it uses from here (`from harness import
run_scenario, BTN_CASUALE, ...`); each name comes from the module that holds it:

    report         TestFailure, Skip, log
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
    processes      the processes of a desktop's parts and the processor time they use
    browser        the fake web browser
    windows        the program's windows
    window_watcher a thread timing windows and the focus
    input          the mouse and the keyboard
    screen         screenshots
    desktop        Desktop, all of the above for one scenario
    picture_area   the main window's picture read and judged against the engine
    main_window    MainWindow: the main window as a person uses it
    title_window   the title window come and gone, its picture as it must show
    scenario       run_scenario, Scenario: the one way in
"""

from .desktop import Desktop
from .engine import Engine
from .facts import program_facts
from .host import repo_root, require, tool
from .layout import (BTN_ARRESTO, BTN_AVVIO, BTN_CASUALE, BTN_GENERAZIONE, BTN_INFORMAZIONI,
                     CLIENT_H, CLIENT_W, ERROR_NAME_RE, ERROR_TITLE, FIELD_TEXTS, FIRST_BOARD,
                     MAIN_LAYOUT, MAIN_NAME_RE, MAIN_TITLE, MAX_CLIENT_W, MIN_CLIENT_H,
                     SPLASH_LAYOUT, SPLASH_NAME_RE, SPLASH_TITLE, TITLE_SECONDS, TXT_HEIGHT,
                     TXT_TIMER, TXT_WIDTH)
from .main_window import MainWindow
from .polling import poll_until
from .processes import cpu_seconds, processor_time_used, processor_times, session_members
from .program import TRACE_PICTURE
from .report import Skip, TestFailure, log
from .scenario import SKIPPED, Scenario, add_wm_option, run_scenario
from .title_window import (HIDDEN_AFTER_CLICK, SplashPicture, TitleWindow, describe_title_window,
                           wait_splash_drawn)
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
    "CLIENT_H", "CLIENT_W", "ERROR_NAME_RE", "ERROR_TITLE", "FIELD_TEXTS", "FIRST_BOARD",
    "MAIN_LAYOUT", "MAIN_NAME_RE", "MAIN_TITLE", "MAX_CLIENT_W", "MIN_CLIENT_H", "SPLASH_LAYOUT",
    "SPLASH_NAME_RE", "SPLASH_TITLE", "TITLE_SECONDS", "TXT_HEIGHT", "TXT_TIMER", "TXT_WIDTH",
    "MainWindow",
    "poll_until",
    "cpu_seconds", "processor_time_used", "processor_times", "session_members",
    "TRACE_PICTURE",
    "Skip", "TestFailure", "log",
    "SKIPPED", "Scenario", "add_wm_option", "run_scenario",
    "HIDDEN_AFTER_CLICK", "SplashPicture", "TitleWindow", "describe_title_window",
    "wait_splash_drawn",
    "window_manager",
    "WindowWatcher",
    "BUSY_NAMES", "XC_WATCH", "CursorProbe", "CursorWatcher",
    "send_wm_delete",
]
