"""A Wayland session of real desktop programs for one test: sway on its headless backend, with
waybar as the tray host, mako as the notification server and foot as another program's window on
request, a private session bus, and the home folder and URL handler of every session.

sway refuses to run as root, and CI runs as root: the session's programs, the program under test
among them, run as an ordinary account that the harness creates once (ACCOUNT)."""
import fcntl
import glob
import json
import os
import pwd
import shutil
import subprocess

from .recording import Recording
from .session import HERE, Session
from .wait import wait_for

ACCOUNT = "selo-e2e"
# Where account creation is serialised between tests running side by side (outside their /tmp).
_ACCOUNT_LOCK = "/var/lock/selo-e2e-account.lock"
# A window given an activation token takes the focus (sway's default only marks it urgent); windows
# float, as on a stacking desktop, so that a window's own size is what it asks for, and without
# borders a window's rectangle is its own.
SWAY_CONFIG = """output HEADLESS-1 resolution 1920x1080 position 0 0
focus_on_window_activation focus
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
"""
WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": 26, "modules-right": ["tray"],
                 "tray": {"spacing": 4}}
MAKO_CONFIG = "default-timeout=0\nmax-visible=50\n"


def account():
    """The ordinary account of the Wayland sessions, created when missing."""
    os.makedirs(os.path.dirname(_ACCOUNT_LOCK), exist_ok=True)
    with open(_ACCOUNT_LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            return pwd.getpwnam(ACCOUNT)
        except KeyError:
            subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                            "--shell", "/usr/sbin/nologin", ACCOUNT], check=True)
            return pwd.getpwnam(ACCOUNT)


class WaylandSession(Session):
    def __init__(self):
        super().__init__(window_manager=False)
        user = account()
        # In the session's home: the account may be unable to enter the test's own folder.
        self.identity = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": [],
                         "cwd": self.home}
        self.uid = user.pw_uid
        self.gid = user.pw_gid

    def __enter__(self):
        # The account may be unable to reach the checkout (one below /root, say): it then runs
        # copies of the harness's scripts and of the program, from the session's home.
        if not self._reachable(os.path.join(HERE, "session.py")):
            self.harness = os.path.join(self.home, "harness")
            shutil.copytree(HERE, self.harness)
        self._prepare_home({"GDK_BACKEND": "wayland", "XDG_CURRENT_DESKTOP": "sway",
                            "XDG_SESSION_TYPE": "wayland"})
        # Where the portal frontend, also when the bus starts it on demand, finds its backends: none
        # unless a test starts the stand-in for global shortcuts.
        self.portals = os.path.join(self.home, "portals")
        os.makedirs(self.portals)
        self.env["XDG_DESKTOP_PORTAL_DIR"] = self.portals
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "sway", "config")
        os.makedirs(os.path.dirname(config))
        with open(config, "w") as out:
            out.write(SWAY_CONFIG)
        self.give(self.home)
        self._start_bus()
        runtime = self.env["XDG_RUNTIME_DIR"]
        self._start(["sway", "-c", config], WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                    WLR_RENDERER="pixman")
        sockets = wait_for("sway's sockets", lambda: (
            [s for s in glob.glob(os.path.join(runtime, "wayland-*")) if not s.endswith(".lock")],
            glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))), lambda found: all(found), timeout=20)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(sockets[0][0])
        self.env["SWAYSOCK"] = sockets[1][0]
        wait_for("sway to answer", lambda: self.run("swaymsg", "-t", "get_version").returncode == 0,
                 timeout=20)
        return self

    def runnable(self, binary):
        """`binary`, or a copy in the session's home where the account cannot run it."""
        if self._reachable(binary):
            return binary
        copy = os.path.join(self.home, "bin", os.path.basename(binary))
        if not os.path.exists(copy):
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy2(binary, copy)
            self.give(os.path.dirname(copy))
        return copy

    def _reachable(self, path):
        return subprocess.run(["test", "-r", path], **self.identity).returncode == 0

    def give(self, path):
        """Hands `path` (a file or a folder with everything in it) to the session's account, for
        what the test itself wrote where the program reads or writes."""
        os.chown(path, self.uid, self.gid)
        for folder, folders, files in os.walk(path):
            for name in folders + files:
                os.chown(os.path.join(folder, name), self.uid, self.gid, follow_symlinks=False)

    def _start(self, argv, **env):
        process = subprocess.Popen(argv, env={**self.env, **env}, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, **self.identity)
        self.processes.append(process)
        return process

    # -- what sway knows

    def tree(self):
        return json.loads(self.run("swaymsg", "-t", "get_tree", "-r").stdout)

    def windows(self, pid=None):
        """Every window (with its "pid", "app_id", "focused", "visible", "rect"), depth first."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.tree())
        return [w for w in found if pid is None or w["pid"] == pid]

    def focused_window(self):
        return next((w for w in self.windows() if w["focused"]), None)

    def swaymsg(self, *command):
        result = self.run("swaymsg", *command)
        if result.returncode != 0:
            raise AssertionError(f"swaymsg {' '.join(command)} failed: {result.stdout}{result.stderr}")
        return result.stdout

    # -- other programs of the desktop

    def open_other_window(self):
        """Opens a terminal (foot) and waits until it has the focus; gives its sway window."""
        terminal = self._start(["foot", "--app-id", "selo-e2e-other", "sleep", "3600"])
        return wait_for("the other program's window to have the focus", self.focused_window,
                        lambda w: w is not None and w["pid"] == terminal.pid, timeout=30)

    def activation_token(self):
        """A token from the compositor, as a launcher asks for one for the program it starts."""
        result = self.run("/usr/bin/python3", os.path.join(self.harness, "activation_token.py"), timeout=20)
        if result.returncode != 0:
            raise AssertionError(f"no activation token: {result.stderr.strip()}")
        return result.stdout.strip()

    def start_shortcuts_portal(self, answer="grant"):
        """Starts the stand-in global shortcuts backend (shortcuts_portal.py, answering as
        `answer` says) and the real portal frontend in front of it; gives the Recording of what the
        backend was asked. `press_shortcut(id)` presses and lets go of a bound shortcut;
        `portal_frontend` is the frontend's process."""
        with open(os.path.join(self.portals, "selo-e2e.portal"), "w") as out:
            out.write("[portal]\nDBusName=org.freedesktop.impl.portal.desktop.seloe2e\n"
                      "Interfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=sway\n")
        log = os.path.join(self.home, "shortcuts-portal.jsonl")
        self._start_helper("shortcuts_portal.py", log, answer)
        self.start_portal_frontend()
        return Recording(log)

    def start_portal_frontend(self):
        self.portal_frontend = self._start(["/usr/libexec/xdg-desktop-portal", "--replace"])
        wait_for("the portal frontend on the bus", lambda: self._name_has_owner(
            "org.freedesktop.portal.Desktop"), bool, timeout=30)

    def press_shortcut(self, shortcut_id="activate"):
        from . import bus
        for method in ("Press", "Release"):
            bus.call(self, "org.freedesktop.impl.portal.desktop.seloe2e",
                     "/org/freedesktop/portal/desktop",
                     f"org.freedesktop.impl.portal.GlobalShortcuts.{method}", f"('{shortcut_id}',)")

    def start_tray_host(self):
        """Starts waybar with its tray module: the session's StatusNotifierWatcher and host."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "waybar")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "config"), "w") as out:
            json.dump(WAYBAR_CONFIG, out)
        self.give(folder)
        self._start(["waybar"])
        wait_for("waybar's StatusNotifierWatcher",
                 lambda: self._name_has_owner("org.kde.StatusNotifierWatcher"), bool, timeout=30)

    def start_mako(self):
        """Starts mako as the notification server; `mako_notifications()` lists what it shows and
        `mako_click(id)` clicks one (its default action)."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "mako")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "config"), "w") as out:
            out.write(MAKO_CONFIG)
        self.give(folder)
        self._start(["mako"])
        wait_for("mako", lambda: self.run("makoctl", "list").returncode == 0, timeout=30)

    def mako_notifications(self):
        """What mako shows: [{"id", "app_name", "summary", "body", "actions"}]."""
        listed = json.loads(self.run("makoctl", "list").stdout)
        return [{key: value["data"] for key, value in entry.items()}
                for entry in listed["data"][0]]

    def mako_click(self, notification_id):
        result = self.run("makoctl", "invoke", "-n", str(notification_id), "default")
        if result.returncode != 0:
            raise AssertionError(f"makoctl invoke failed: {result.stderr.strip()}")
