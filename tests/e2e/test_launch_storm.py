"""Many launches at the same moment: one program keeps running and shows its window once."""
import os
import subprocess
import time
import unittest

from harness.app import BIN
from harness.server import FixtureSite
from harness.session import Session

LAUNCHES = 20


class LaunchStormTest(unittest.TestCase):
    def test_twenty_launches_at_once_leave_one_program_with_one_window(self):
        binary = os.path.join(BIN, "selo-e2e-lifecycle")
        with Session() as session, FixtureSite(https_port=18646):
            launches = [subprocess.Popen([binary, f"--launch-{i}"], env=session.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        for i in range(LAUNCHES)]
            try:
                deadline = time.monotonic() + 60
                while time.monotonic() < deadline and sum(p.poll() is None for p in launches) > 1:
                    time.sleep(0.2)
                running = [p for p in launches if p.poll() is None]
                ended = [p for p in launches if p.poll() is not None]
                self.assertEqual(len(running), 1, "exactly one program keeps running")
                self.assertEqual([p.returncode for p in ended], [0] * (LAUNCHES - 1))

                def windows():
                    return session.run("xdotool", "search", "--onlyvisible", "--pid",
                                       str(running[0].pid)).stdout.split()
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline and not windows():
                    time.sleep(0.1)
                time.sleep(1)  # Later hand-overs must not open more windows.
                self.assertEqual(len(windows()), 1)
            finally:
                for p in launches:
                    if p.poll() is None:
                        p.terminate()
                        p.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
