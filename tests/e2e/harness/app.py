"""Starting a build of the program and finding its windows."""
import os
import re
import subprocess

from . import processes
from .wait import wait_for

BIN = os.environ.get("SELO_E2E_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "..", "build", "e2e-bin"))


def program(name):
    """The path of the end-to-end test build made from tests/e2e/configs/<name>."""
    return os.path.join(BIN, f"selo-e2e-{name}")


class App:
    """The program at `binary`, started in `session` with `args`; stopped when the block ends."""

    def __init__(self, session, binary, args=()):
        self.session = session
        self.binary = session.runnable(binary)
        self.stderr_path = os.path.join(session.home, f"{os.path.basename(binary)}-stderr.log")
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen(
                [self.binary, *args], env=session.env, stdout=subprocess.DEVNULL, stderr=stderr,
                **session.identity)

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

    def running(self):
        """Fails at once when the program has ended."""
        if self.process.poll() is not None:
            raise AssertionError(f"program ended with {self.process.returncode}: {self.stderr()}")
        return True

    def wait_for_window(self, timeout=30, count=1):
        """The program's visible windows, once there are at least `count`."""
        return wait_for(f"{count} visible window(s)", lambda: self.running() and self.windows(),
                        lambda found: len(found) >= count, timeout)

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
        processes.stop(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
