"""The Debian package as a user's machine meets it: installed by dpkg into a scratch root (a
root of its own with its own package database, so the test needs no lock on the machine's),
started from its menu entry with gtk-launch on a private X server, closed, and purged again,
leaving nothing behind.

    PYTHONPATH=tests/gui python3 tests/package/test_package.py build-deb/orvanto_VERSION_ARCH.deb

Checks on the way: the package's version is the program's, the window carries the launch's
startup id and the window class orvanto/Orvanto (also when started under another name)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from harness import MAIN_NAME_RE, Desktop, Scenario, TestFailure, repo_root, send_wm_delete


def project_version():
    with open(os.path.join(repo_root(), "CMakeLists.txt")) as f:
        m = re.search(r"project\(orvanto VERSION ([0-9.]+)", f.read())
    if not m:
        raise TestFailure("no project version in CMakeLists.txt")
    return m.group(1)


def run(argv, **kw):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=120, **kw)
    if r.returncode != 0:
        raise TestFailure(f"{argv} failed ({r.returncode}): {r.stdout}{r.stderr}")
    return r.stdout


class ScratchRoot:
    """A directory with an empty dpkg database: dpkg installs into it as into a machine."""

    def __init__(self, parent):
        self.path = os.path.join(parent, "root")
        admin = os.path.join(self.path, "var", "lib", "dpkg")
        for d in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, d))
        for f in ("status", "available"):
            open(os.path.join(admin, f), "w").close()
        self.log = os.path.join(parent, "dpkg.log")

    def dpkg(self, *args):
        # The libraries it depends on are the machine's, not in this database.
        return run(["dpkg", f"--root={self.path}", f"--log={self.log}", "--force-depends",
                    "--force-script-chrootless", *args])

    def files(self):
        """Every file and directory outside the package database."""
        found = []
        admin = os.path.join(self.path, "var")
        for top, dirs, names in os.walk(self.path):
            if top == admin or top.startswith(admin + os.sep):
                continue
            for n in dirs + names:
                p = os.path.join(top, n)
                if p != admin:
                    found.append(os.path.relpath(p, self.path))
        return found


def window_of_class(d, classname, timeout=30):
    deadline = time.monotonic() + timeout
    while True:
        out = d.server.run(["xdotool", "search", "--onlyvisible", "--classname",
                            f"^{classname}$"], check=False)
        for wid in (int(w) for w in out.split()):
            if re.match(MAIN_NAME_RE, d.windows.window_name(wid)):
                return wid
        if time.monotonic() > deadline:
            raise TestFailure(f"no main window of class {classname} within {timeout} s")
        time.sleep(0.1)


def wm_class(d, wid):
    return re.findall(r'"([^"]*)"', d.windows.xprop(wid, "WM_CLASS"))


def startup_id_on(d, wid):
    """_NET_STARTUP_ID as a window manager finds it: on the window, else on its client leader."""
    for w in (wid, leader_of(d, wid)):
        if w:
            m = re.search(r'= "(.*)"', d.windows.xprop(w, "_NET_STARTUP_ID"))
            if m:
                return m.group(1)
    return None


def leader_of(d, wid):
    m = re.search(r"window id # (0x[0-9a-f]+)", d.windows.xprop(wid, "WM_CLIENT_LEADER"))
    return int(m.group(1), 16) if m else None


def environ_of(pid):
    with open(f"/proc/{pid}/environ", "rb") as f:
        pairs = f.read().split(b"\0")
    return dict(p.decode(errors="replace").split("=", 1) for p in pairs if b"=" in p)


def close_and_wait(d, wid, pid, what):
    send_wm_delete(d.server.display, wid)
    deadline = time.monotonic() + 15
    while os.path.exists(f"/proc/{pid}") and not is_zombie(pid):
        if time.monotonic() > deadline:
            raise TestFailure(f"{what}: the program did not end within 15 s of its close")
        time.sleep(0.05)


def is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def main():
    if len(sys.argv) != 2:
        sys.exit(f"usage: {sys.argv[0]} PACKAGE.deb")
    deb = os.path.abspath(sys.argv[1])
    sc = Scenario("package")
    work = tempfile.mkdtemp(prefix="orvanto-package-")
    pids = []

    def body():
        sc.step("the package's version is the program's")
        version = run(["dpkg-deb", "-f", deb, "Version"]).strip()
        sc.ok(version == project_version(),
              f"package version {version}, the program's is {project_version()}")

        sc.step("installed by dpkg into a scratch root")
        root = ScratchRoot(work)
        root.dpkg("--install", deb)
        listed = run(["dpkg", f"--root={root.path}", "-L", "orvanto"]).split()
        for f in ("/usr/bin/orvanto", "/usr/share/applications/orvanto.desktop",
                  "/usr/share/man/man1/orvanto.1.gz", "/usr/share/man/it/man1/orvanto.1.gz",
                  "/usr/share/metainfo/example.orvanto.Orvanto.metainfo.xml",
                  "/usr/share/doc/orvanto/copyright"):
            sc.ok(f in listed and os.path.exists(root.path + f), f"{f} is not installed")
        run(["appstreamcli", "validate-tree", "--no-net", root.path])

        home = os.path.join(work, "home")
        os.makedirs(home)
        with Desktop(os.path.join(root.path, "usr/bin/orvanto"), "package") as d:
            env = {k: v for k, v in os.environ.items()
                   if k not in ("XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "LD_PRELOAD", "GTK_MODULES")}
            env.update(DISPLAY=d.server.display, DBUS_SESSION_BUS_ADDRESS="disabled:", HOME=home,
                       XDG_CACHE_HOME=os.path.join(work, "cache"),
                       PATH=os.path.join(root.path, "usr/bin") + ":" + env["PATH"],
                       XDG_DATA_DIRS=os.path.join(root.path, "usr/share") + ":/usr/share",
                       XDG_DATA_HOME=os.path.join(home, ".local/share"),
                       XDG_CONFIG_HOME=os.path.join(home, ".config"))

            sc.step("started from its menu entry (gtk-launch), with a startup id")
            # The program inherits gtk-launch's output: no pipes that would wait for it.
            with open(os.path.join(work, "program.stderr"), "wb") as err:
                launched = subprocess.run(["gtk-launch", "orvanto"], env=env, timeout=30,
                                          stdin=subprocess.DEVNULL, stdout=err, stderr=err)
            sc.ok(launched.returncode == 0, f"gtk-launch failed ({launched.returncode})")
            wid = window_of_class(d, "orvanto")
            pid = int(d.server.run(["xdotool", "getwindowpid", str(wid)]).strip())
            pids.append(pid)
            exe = os.readlink(f"/proc/{pid}/exe")
            sc.ok(exe == os.path.join(root.path, "usr/bin/orvanto"),
                  f"the menu entry started {exe}, not the installed program")
            sc.ok(wm_class(d, wid) == ["orvanto", "Orvanto"],
                  f"WM_CLASS {wm_class(d, wid)}, expected orvanto/Orvanto")
            launch_id = environ_of(pid).get("DESKTOP_STARTUP_ID", "")
            sc.ok(launch_id, "gtk-launch gave the program no startup id (StartupNotify=true?)")
            seen = startup_id_on(d, wid)
            sc.ok(seen == launch_id,
                  f"_NET_STARTUP_ID of the window is {seen!r}, the launch's is {launch_id!r}")
            close_and_wait(d, wid, pid, "menu entry")

            sc.step("started under another name, the window class stays orvanto/Orvanto")
            alias = os.path.join(work, "life")
            os.symlink(os.path.join(root.path, "usr/bin/orvanto"), alias)
            with open(os.path.join(work, "program.stderr"), "ab") as err:
                p = subprocess.Popen([alias], env=env, stdin=subprocess.DEVNULL,
                                     stdout=err, stderr=err)
            pids.append(p.pid)
            wid = window_of_class(d, "orvanto")
            sc.ok(wm_class(d, wid) == ["orvanto", "Orvanto"],
                  f"started as `life`: WM_CLASS {wm_class(d, wid)}, expected orvanto/Orvanto")
            close_and_wait(d, wid, p.pid, "started as life")
            sc.ok(p.wait(timeout=10) == 0, f"exit code {p.returncode}")

        sc.step("purged, nothing left behind")
        root.dpkg("--purge", "orvanto")
        left = root.files()
        sc.ok(not left, "left in the root after the purge: " + ", ".join(sorted(left)))
        written = [os.path.relpath(os.path.join(t, n), home)
                   for t, _, names in os.walk(home) for n in names]
        sc.ok(not written, "the program or its launch wrote to the home folder: "
              + ", ".join(written))

    try:
        return sc.main(body)
    finally:
        for pid in pids:  # a program still running after a failure; none once it passed
            try:
                if os.readlink(f"/proc/{pid}/exe").startswith(work):
                    os.kill(pid, 9)
            except OSError:
                pass
        shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    sys.exit(main())
