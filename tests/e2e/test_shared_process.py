"""Further windows of the site run in the web process of a window already open, each with a bridge
that acts for it."""
import os
import signal
import subprocess
import time
import unittest

from harness.app import App, program
from harness.desktop import press_keys
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

CALL = """
    try { return await window.__SHELL__.invoke("window:is_fullscreen", {}); }
    catch (error) { return String(error); }"""


def web_processes(pid):
    """The web processes the program started."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                name, _, rest = stat.read().rpartition(")")
            if int(rest.split()[1]) == pid and name.endswith("(WebKitWebProces"):
                found.append(int(entry))
        except (OSError, IndexError, ValueError):
            continue
    return found


def close_window(app, window, left):
    # openbox closes the focused window on Alt+F4 the way its close button does.
    app.session.run("xdotool", "windowactivate", "--sync", str(window))
    app.session.run("xdotool", "key", "alt+F4")
    wait_for("the window to close", lambda: app.running() and app.windows(), lambda shown: shown == left)


def refused_in(label, page="basic.html"):
    return f"window:is_fullscreen not allowed on window {label}, URL: https://127.0.0.1:18644/{page}"


class SharedProcessTest(unittest.TestCase):
    def test_a_further_window_shares_the_web_process_and_outlives_the_first(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("multiwindow")) as app:
                first_page = page.wait_ready(href_contains="basic.html")
                first = app.wait_for_window()[0]
                self.assertEqual(subprocess.run([app.binary], env=session.env, timeout=30).returncode, 0)
                second_page = page.wait_ready(href_contains="basic.html")
                second = [w for w in app.wait_for_window(count=2) if w != first][0]
                self.assertEqual(len(web_processes(app.process.pid)), 1)

                # The access list gives the page calls to the main window only: each window's call
                # is judged as its own.
                page.use(first_page)
                self.assertFalse(page.run(CALL))
                page.use(second_page)
                self.assertEqual(page.run(CALL), refused_in("selo-1"))

                # The first window's web view set up the page scripts and the bridge; the second
                # keeps both, in this document and the next.
                close_window(app, first, [second])
                self.assertEqual(page.run(CALL), refused_in("selo-1"))
                page.reload()
                self.assertEqual(page.run("return window.early.hasBridge;"), True)
                self.assertEqual(page.run(CALL), refused_in("selo-1"))

    def test_a_popup_keeps_its_bridge_after_its_opener_closes(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("multiwindow")) as app:
                page.wait_ready(href_contains="basic.html")
                opener = app.wait_for_window()[0]
                page.send("window.open('/basic.html?popup');")
                page.wait_ready(href_contains="basic.html?popup")
                popup = [w for w in app.wait_for_window(count=2) if w != opener][0]
                close_window(app, opener, [popup])
                self.assertEqual(page.run(CALL), refused_in("selo-1", "basic.html?popup"))

    def test_when_the_shared_process_ends_each_window_says_so_and_tries_again(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("multiwindow")) as app:
                page.wait_ready(href_contains="basic.html")
                app.wait_for_window()
                self.assertEqual(subprocess.run([app.binary], env=session.env, timeout=30).returncode, 0)
                page.wait_ready(href_contains="basic.html")
                windows = app.wait_for_window(count=2)
                [process] = web_processes(app.process.pid)
                os.kill(process, signal.SIGKILL)
                # Each window shows the program's page with "Try again" focused (a blank view would
                # take the key and do nothing), and its page comes back with its bridge.
                for window in windows:
                    self.try_again(session, page, window)
                    self.assertTrue(page.run("return window.early.hasBridge;"))

    @staticmethod
    def try_again(session, page, window):
        """Presses Return in the window until its page loads again: the program's page comes a
        moment after the process ended."""
        deadline = time.monotonic() + 60
        while True:
            press_keys(session, window, "Return")
            try:
                return page.wait_ready(href_contains="basic.html", timeout=2)
            except AssertionError:
                if time.monotonic() > deadline:
                    raise

if __name__ == "__main__":
    unittest.main()
