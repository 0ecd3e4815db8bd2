"""A headless desktop session for one test: Xvfb, openbox, a private session bus, and a home folder
of its own with the XDG folders inside it."""
import os
import shutil
import subprocess
import tempfile
import time


def _wait_for(predicate, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return None


class Session:
    def __init__(self, window_manager=True):
        self.window_manager = window_manager
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="selo-e2e-home-")
        self.env = {}

    def __enter__(self):
        display = self._start_x()
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": display,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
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
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        self.processes.append(bus)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        if self.window_manager:
            self.processes.append(subprocess.Popen(
                ["openbox", "--sm-disable"], env=env,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            _wait_for(lambda: self._has_window_manager(), timeout=10)
        return self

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
            if _wait_for(lambda: xvfb.poll() is not None or accepts_clients(),
                         timeout=10) and xvfb.poll() is None:
                self.processes.append(xvfb)
                return f":{number}"
        raise RuntimeError("no free X display")

    def _has_window_manager(self):
        result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                env=self.env, capture_output=True, text=True)
        return "window id" in result.stdout

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    def start_notification_server(self):
        """Starts the stand-in notification server; gives the path of its log of JSON lines."""
        log = os.path.join(self.home, "notifications.jsonl")
        server = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "notifications.py"), log],
            env=self.env, stdout=subprocess.PIPE, text=True)
        self.processes.append(server)
        if server.stdout.readline().strip() != "ready":
            raise RuntimeError("the notification server did not start")
        return log

    def run(self, *args, **kwargs):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, **kwargs)
