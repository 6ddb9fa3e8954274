"""A fake web browser: a script the program's sandbox knows as the desktop's https handler,
which logs each call with the wall-clock time it came."""

import os


class FakeBrowser:
    """A script registered in the program's sandbox (the work folder `workdir`) as the
    desktop's https handler, which logs how it was called. Its log outlives uninstall()."""

    def __init__(self, workdir):
        self.log_path = os.path.join(workdir, "browser.log")
        self.script = os.path.join(workdir, "fakebrowser")
        # Where the sandbox's XDG folders (see Program.start) make it the handler.
        self.entry = os.path.join(workdir, "data", "applications", "fakebrowser.desktop")
        self.defaults = os.path.join(workdir, "config", "mimeapps.list")

    def install(self):
        """Makes the script the handler."""
        with open(self.script, "w") as f:
            # The program's clock is frozen: the script takes the time from an unfaked date.
            f.write("#!/bin/sh\n"
                    "t=$(env -u LD_PRELOAD -u FAKETIME date +%s.%N)\n"
                    f"printf '%s\\t%s\\t%s\\n' \"$t\" \"$#\" \"$1\" >> '{self.log_path}'\n")
        os.chmod(self.script, 0o755)
        os.makedirs(os.path.dirname(self.entry), exist_ok=True)
        with open(self.entry, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Fake Browser\n"
                    f"Exec={self.script} %u\nNoDisplay=true\n"
                    "MimeType=x-scheme-handler/https;\n")
        os.makedirs(os.path.dirname(self.defaults), exist_ok=True)
        with open(self.defaults, "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/https=fakebrowser.desktop\n")

    def uninstall(self):
        """Leaves the desktop with no https handler at all."""
        for path in (self.entry, self.defaults):
            if os.path.exists(path):
                os.remove(path)

    def calls(self):
        """[(time, argument count, first argument)] the script recorded."""
        try:
            with open(self.log_path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        calls = []
        for line in lines:
            t, n, arg = line.split("\t", 2)
            calls.append((float(t), int(n), arg))
        return calls
