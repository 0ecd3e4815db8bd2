"""Starting a test build of the program and finding its windows."""
import os
import re
import subprocess
import time

BIN = os.environ.get("SELO_E2E_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build", "e2e-bin"))


class App:
    def __init__(self, session, name, args=()):
        self.session = session
        self.binary = os.path.join(BIN, f"selo-e2e-{name}")
        self.stderr_path = os.path.join(session.home, f"{name}-stderr.log")
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen(
                [self.binary, *args], env=session.env, stdout=subprocess.DEVNULL, stderr=stderr)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def windows(self, only_visible=True):
        args = ["xdotool", "search"]
        if only_visible:
            args.append("--onlyvisible")
        args += ["--pid", str(self.process.pid)]
        result = self.session.run(*args)
        return [int(w) for w in result.stdout.split()]

    def wait_for_window(self, timeout=30, count=1):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows()
            if len(found) >= count:
                return found
            if self.process.poll() is not None:
                raise AssertionError(f"program ended with {self.process.returncode}: {self.stderr()}")
            time.sleep(0.1)
        raise AssertionError("no window appeared")

    def geometry(self, window):
        """Inner size of the client window and its position on the screen."""
        out = self.session.run("xwininfo", "-id", str(window)).stdout
        value = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return {"width": value("Width"), "height": value("Height"),
                "x": value("Absolute upper-left X"), "y": value("Absolute upper-left Y")}

    def title(self, window):
        return self.session.run("xdotool", "getwindowname", str(window)).stdout.rstrip("\n")

    def xprop(self, window, *names):
        return self.session.run("xprop", "-id", str(window), *names).stdout

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
