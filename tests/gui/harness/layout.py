"""The windows as the program's own layout files describe them: titles, client sizes and size
limits, and each control's place, so that the tests copy none of them."""

import configparser
import os
import re

from .host import repo_root


class Layout:
    """A window's layout file as the program reads it (a key file): the window's group first,
    then one group per component, each with its place in client coordinates and its texts."""

    def __init__(self, name):
        self.path = os.path.join(repo_root(), "ui", name)
        self.groups = configparser.ConfigParser(interpolation=None, delimiters=("=",),
                                                comment_prefixes=("#",))
        self.groups.optionxform = str  # keys are case-sensitive
        with open(self.path, encoding="utf-8") as f:
            self.groups.read_file(f)
        self.window = self.groups.sections()[0]

    def value(self, component, key):
        return self.groups[component][key]

    def number(self, component, key):
        return int(self.value(component, key))

    def rect(self, component):
        """(left, top, width, height) of a component in its window's client area."""
        return tuple(self.number(component, k) for k in ("Left", "Top", "Width", "Height"))

    def caption(self):
        return self.value(self.window, "Caption")

    def client_size(self):
        return self.number(self.window, "ClientWidth"), self.number(self.window, "ClientHeight")

    def components(self, kind):
        """The components of a kind ("Edit", "Button", ...), in the file's order."""
        return [n for n in self.groups.sections()[1:] if self.groups[n].get("Kind") == kind]

    def accessible_name(self, component):
        """What assistive technology calls a control: its AccessibleName, else the caption
        of the label whose FocusControl it is, else its own caption."""
        group = self.groups[component]
        if "AccessibleName" in group:
            return group["AccessibleName"]
        for label in self.components("Label"):
            if self.groups[label].get("FocusControl") == component:
                return self.value(label, "Caption")
        return group["Caption"]

    def tab_order(self):
        """The components that take the keyboard, in the order Tab visits them."""
        return sorted((n for n in self.groups.sections()[1:] if "TabOrder" in self.groups[n]),
                      key=lambda n: self.number(n, "TabOrder"))


def exact_name_re(title):
    """The pattern (POSIX extended, as xdotool takes it) of exactly `title`."""
    return "^" + re.sub(r"([][.^$*+?(){}|\\])", r"\\\1", title) + "$"


MAIN_LAYOUT, SPLASH_LAYOUT = Layout("MainForm.layout"), Layout("splashform.layout")
MAIN_TITLE, SPLASH_TITLE = MAIN_LAYOUT.caption(), SPLASH_LAYOUT.caption()
MAIN_NAME_RE, SPLASH_NAME_RE = exact_name_re(MAIN_TITLE), exact_name_re(SPLASH_TITLE)
# The error report is the toolkit layer's, with no layout of its own.
ERROR_TITLE = "Errore"
ERROR_NAME_RE = exact_name_re(ERROR_TITLE)

# Client coordinates (left, top, width, height) of the main window's controls, its first
# client size and its size limits, the picture's margins (it is anchored to all four sides).
TXT_WIDTH, TXT_HEIGHT, TXT_TIMER = (MAIN_LAYOUT.rect(n) for n in ("txtWidth", "txtHeight",
                                                                  "txtTimer"))
BTN_CASUALE, BTN_GENERAZIONE, BTN_AVVIO, BTN_ARRESTO, BTN_INFORMAZIONI = (
    MAIN_LAYOUT.rect(n) for n in ("btnCasuale", "btnGenerazione", "btnStart", "btnArresto",
                                  "btnInformazioni"))
CLIENT_W, CLIENT_H = MAIN_LAYOUT.client_size()
MAX_CLIENT_W = MAIN_LAYOUT.number(MAIN_LAYOUT.window, "MaxWidth")
MIN_CLIENT_H = MAIN_LAYOUT.number(MAIN_LAYOUT.window, "MinHeight")
IMG_LEFT, IMG_TOP, _img_w, _img_h = MAIN_LAYOUT.rect("oImg")
IMG_RIGHT_GAP, IMG_BOTTOM_GAP = CLIENT_W - IMG_LEFT - _img_w, CLIENT_H - IMG_TOP - _img_h
# The texts the fields start with, and the board Casuale makes from them.
FIELD_TEXTS = {n: MAIN_LAYOUT.value(n, "Text") for n in ("txtWidth", "txtHeight", "txtTimer")}
FIRST_BOARD = int(FIELD_TEXTS["txtWidth"]), int(FIELD_TEXTS["txtHeight"])
# Seconds the title window shows at start-up and after Informazioni (its timer's interval).
TITLE_SECONDS = MAIN_LAYOUT.number("tmrSplash", "Interval") / 1000
