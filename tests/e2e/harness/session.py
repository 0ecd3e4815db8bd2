"""A headless desktop session for one test: Xvfb, openbox, a private session bus, a home folder of
its own with the XDG folders inside it, a URL handler that records what it is asked to open, and
on request the stand-in desktop services."""
import json
import os
import shutil
import subprocess
import tempfile

from . import processes
from .recording import Recording
from .tray import StatusNotifierWatcher
from .wait import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# The interpreter with python3-gi, for the helpers that speak D-Bus or X.
GI_PYTHON = "/usr/bin/python3"
URL_SCHEMES = ("http", "https", "mailto", "tel")
URL_HANDLER = "selo-e2e-url-recorder.desktop"
# One panel at the top holding only the status tray (xfce4-panel's own settings channel).
XFCE_PANEL_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


class Session:
    # The account the session's programs run as (see WaylandSession): keyword arguments of
    # subprocess.Popen; the X session runs everything as the test's own user.
    identity = {}
    # Where the session's programs find the harness's helper scripts.
    harness = HERE

    def __init__(self, window_manager=True):
        self.window_manager = window_manager
        self.processes = []
        self.clipboard_owner = None
        self.home = tempfile.mkdtemp(prefix="selo-e2e-home-")
        self.env = {}

    def __enter__(self):
        self._prepare_home({"DISPLAY": self._start_x(), "GDK_BACKEND": "x11"})
        self._start_bus()
        if self.window_manager:
            self.processes.append(subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            wait_for("the window manager", self._has_window_manager, timeout=10)
        return self

    def _prepare_home(self, display_env):
        """The environment of the session's programs, with the home folder and its XDG folders."""
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            **display_env,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        os.makedirs(env["XDG_CONFIG_HOME"])
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(self.downloads)
        with open(os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        self.env = env
        self.opened_urls = self._install_url_handler()

    def _start_bus(self):
        # Debian's session bus with one change: it starts on demand only what the session's own
        # user installed (a per-user install of the program), not the system's services. The
        # desktop programs installed for the tests (dunst, mako, the portal) would otherwise start
        # by themselves whenever the program calls them; each test starts the ones it means.
        user_services = os.path.join(self.env["XDG_DATA_HOME"], "dbus-1", "services")
        with open("/usr/share/dbus-1/session.conf") as standard:
            config_text = standard.read().replace("<standard_session_servicedirs />",
                                                  f"<servicedir>{user_services}</servicedir>")
        config = os.path.join(self.home, "session-bus.conf")
        with open(config, "w") as out:
            out.write(config_text)
        bus = subprocess.Popen(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env, text=True,
            **self.identity)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def _start_x(self):
        for number in range(90, 140):
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            xvfb = subprocess.Popen(
                # -noreset: by default the server resets whenever its last client leaves, and a
                # client that connects during the reset (openbox after a probe) is refused.
                ["Xvfb", f":{number}", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # The socket exists a moment before the server accepts clients.
            accepts_clients = lambda: os.path.exists(f"/tmp/.X11-unix/X{number}") and subprocess.run(
                ["xprop", "-display", f":{number}", "-root", "_NET_SUPPORTING_WM_CHECK"],
                capture_output=True).returncode == 0
            try:
                wait_for(f"Xvfb on :{number}", lambda: xvfb.poll() is not None or accepts_clients(), timeout=10)
            except AssertionError:
                xvfb.kill()
                xvfb.wait()
                continue
            if xvfb.poll() is None:
                self.processes.append(xvfb)
                return f":{number}"
        raise RuntimeError("no free X display")

    def _has_window_manager(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                env=self.env, capture_output=True, text=True)
        return "window id" in result.stdout

    def _install_url_handler(self):
        """Makes url_recorder.py the session's default application for web, mail and telephone
        addresses and for folders, so that "opened in the default browser" and "opened in the file
        manager" are something a test can read."""
        log = os.path.join(self.home, "opened-urls.jsonl")
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, URL_HANDLER), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n"
                        f'Exec="{GI_PYTHON}" "{os.path.join(self.harness, "url_recorder.py")}" "{log}" %u\n'
                        f"MimeType={''.join(f'x-scheme-handler/{s};' for s in URL_SCHEMES)}"
                        "inode/directory;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\n")
            defaults.writelines(f"x-scheme-handler/{scheme}={URL_HANDLER}\n" for scheme in URL_SCHEMES)
            defaults.write(f"inode/directory={URL_HANDLER}\n")
        return Recording(log)

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            processes.stop(process, timeout=5)
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    def runnable(self, binary):
        """The path by which the session's programs run `binary`."""
        return binary

    def _start_helper(self, script, *args):
        """Starts a helper script of the harness under GI_PYTHON and waits until it says "ready"."""
        helper = subprocess.Popen([GI_PYTHON, os.path.join(self.harness, script), *args],
                                  env=self.env, stdout=subprocess.PIPE, text=True, **self.identity)
        self.processes.append(helper)
        if helper.stdout.readline().strip() != "ready":
            raise RuntimeError(f"{script} did not start")
        return helper

    def start_notification_server(self):
        """Starts the stand-in notification server; gives the Recording of what it was asked to
        show (entries with id, app, icon, summary, body and actions) and to close ({"closed": id}).
        `click_notification(id)` clicks one of them."""
        log = os.path.join(self.home, "notifications.jsonl")
        self._start_helper("notifications.py", log)
        return Recording(log)

    def click_notification(self, notification_id, activation_token=""):
        """Clicks the notification as the person would: the stand-in server emits ActivationToken
        (when a token is given), ActionInvoked "default" and NotificationClosed for it."""
        from . import bus
        bus.call(self, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                 "org.freedesktop.Notifications.Click",
                 f"(uint32 {notification_id}, {json.dumps(activation_token)})")

    def start_file_manager(self):
        """Starts the stand-in file manager (org.freedesktop.FileManager1); gives the Recording of
        the items it was asked to show ({"method", "uris"})."""
        log = os.path.join(self.home, "file-manager.jsonl")
        self._start_helper("file_manager.py", log)
        return Recording(log)

    def start_drag_source(self, *paths):
        """Opens a window of another program (titled "drag source") from which the files can be
        dragged; see desktop.drag. Gives its process."""
        return self._start_helper("drag_source.py", *paths)

    def start_status_notifier_watcher(self):
        """Starts the stand-in StatusNotifierWatcher; gives it (see tray.py) to find the tray items
        that register and to call them."""
        log = os.path.join(self.home, "status-notifier-watcher.jsonl")
        self._start_helper("status_notifier_watcher.py", log)
        return StatusNotifierWatcher(self, Recording(log))

    def start_launcher_listener(self):
        """Listens for the launcher entry signals docks read (com.canonical.Unity.LauncherEntry
        Update); gives the Recording of them ({"uri", "count", "count-visible", "urgent", "time"})."""
        log = os.path.join(self.home, "launcher-entry.jsonl")
        self._start_helper("launcher_listener.py", log)
        return Recording(log)

    def start_xfce_panel(self):
        """Starts xfce4-panel with only its status tray, a real StatusNotifierWatcher and host,
        configured through its own settings daemon (xfconfd)."""
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as out:
            out.write(XFCE_PANEL_CONFIG)
        self._start_daemon("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd")
        self._start_daemon("xfce4-panel", "--disable-wm-check")
        wait_for("xfce4-panel's StatusNotifierWatcher",
                 lambda: self._name_has_owner("org.kde.StatusNotifierWatcher"), bool, timeout=60)

    def start_dunst(self):
        """Starts dunst as the notification server; `dunstctl(...)` runs its control command."""
        self._start_daemon("dunst")
        wait_for("dunst", lambda: self._name_has_owner("org.freedesktop.Notifications"), bool,
                 timeout=30)

    def dunstctl(self, *args):
        result = self.run("dunstctl", *args, timeout=20)
        if result.returncode != 0:
            raise AssertionError(f"dunstctl {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def _start_daemon(self, *argv):
        process = subprocess.Popen(list(argv), env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, **self.identity)
        self.processes.append(process)
        return process

    def _name_has_owner(self, name):
        return self.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                        "--object-path", "/org/freedesktop/DBus", "--method",
                        "org.freedesktop.DBus.NameHasOwner", name).stdout.strip() == "(true,)"

    def set_clipboard(self, text):
        """Puts `text` on the CLIPBOARD, owned by a helper outside the program (the previous
        helper's text is gone)."""
        if self.clipboard_owner is not None:
            self.clipboard_owner.terminate()
            self.clipboard_owner.wait()
            self.clipboard_owner.stdout.close()
            self.processes.remove(self.clipboard_owner)
        self.clipboard_owner = self._start_helper("clipboard.py", "set", text)

    def read_clipboard(self, target=None):
        """What the CLIPBOARD holds, read from outside the program: its text, or the contents of
        `target` (such as "text/html"); None when it holds nothing of that kind."""
        args = [GI_PYTHON, os.path.join(self.harness, "clipboard.py"), "get"] + ([target] if target else [])
        result = self.run(*args, timeout=20)
        if result.returncode != 0:
            raise AssertionError(f"reading the clipboard failed: {result.stderr.strip()}")
        return json.loads(result.stdout)

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              **self.identity, **kwargs)
