"""Many launches at the same moment: one program keeps running and shows its window once."""
import subprocess
import time
import unittest

from harness.app import program
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

LAUNCHES = 20


class LaunchStormTest(unittest.TestCase):
    def test_twenty_launches_at_once_leave_one_program_with_one_window(self):
        binary = program("lifecycle")
        with Session() as session, FixtureSite():
            launches = [subprocess.Popen([binary, f"--launch-{i}"], env=session.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                        for i in range(LAUNCHES)]
            try:
                running = wait_for("all launches but one to end",
                                   lambda: [p for p in launches if p.poll() is None],
                                   lambda still: len(still) <= 1, timeout=60)
                ended = [p for p in launches if p.poll() is not None]
                self.assertEqual(len(running), 1, "exactly one program keeps running")
                self.assertEqual([p.returncode for p in ended], [0] * (LAUNCHES - 1))

                def windows():
                    return session.run("xdotool", "search", "--onlyvisible", "--pid",
                                       str(running[0].pid)).stdout.split()
                wait_for("the window of the running program", windows, timeout=30)
                time.sleep(1)  # Later hand-overs must not open more windows.
                self.assertEqual(len(windows()), 1)
            finally:
                for p in launches:
                    if p.poll() is None:
                        p.terminate()
                        p.wait(timeout=10)


if __name__ == "__main__":
    unittest.main()
