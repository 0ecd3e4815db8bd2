"""Hide on close, one running instance, and the window state kept between runs."""
import json
import os
import subprocess
import unittest

from harness.app import App, program
from harness.desktop import ask_window_manager, wait_for_wm_state
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

KEYS = ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated", "fullscreen"]


def close_with_button(app, window):
    # openbox closes the focused window on Alt+F4 the way its close button does.
    app.session.run("xdotool", "windowactivate", "--sync", str(window))
    app.session.run("xdotool", "key", "alt+F4")


class LifecycleTest(unittest.TestCase):
    def test_the_close_button_hides_and_a_second_launch_brings_the_window_back(self):
        with Session() as session, FixtureSite(), App(session, program("lifecycle")) as app:
            window = app.wait_for_window()[0]
            session.run("xdotool", "windowmove", "--sync", str(window), "300", "200")
            # On a busy machine the window manager may still be placing the frame when xdotool
            # returns: take the place once the move has landed (the frame adds a few pixels).
            placed = wait_for("the window moved near 300,200", lambda: app.geometry(window),
                              lambda seen: abs(seen["x"] - 300) <= 40 and abs(seen["y"] - 200) <= 40)
            close_with_button(app, window)
            wait_for("the window to be hidden", app.windows, lambda shown: not shown)
            self.assertIsNone(app.process.poll())

            second = subprocess.run([app.binary, "--from-second"], env=session.env, timeout=30)
            self.assertEqual(second.returncode, 0)
            wait_for("the window to come back", app.windows, lambda shown: shown == [window])
            wait_for(f"the window back at {placed}", lambda: app.geometry(window), lambda seen: seen == placed)

            # The desktop asking the running application to come forward shows a hidden window.
            close_with_button(app, window)
            wait_for("the window to be hidden", app.windows, lambda shown: not shown)
            activated = session.run("gdbus", "call", "--session", "--dest", "com.selo.e2e-lifecycle",
                                    "--object-path", "/com/selo/e2e_lifecycle",
                                    "--method", "org.freedesktop.Application.Activate", "{}")
            self.assertEqual(activated.returncode, 0, activated.stderr)
            wait_for("activation to show the window", app.windows, lambda shown: shown == [window])

            app.session.run("xdotool", "windowminimize", "--sync", str(window))
            self.assertEqual(subprocess.run([app.binary], env=session.env, timeout=30).returncode, 0)
            wait_for_wm_state(session, window, "_NET_WM_STATE_HIDDEN", present=False)

            # A launcher's startup id reaches the window, where the window manager reads it.
            launched = {**session.env, "DESKTOP_STARTUP_ID": "e2e-launcher/selo|1234-0-host_TIME42"}
            self.assertEqual(subprocess.run([app.binary], env=launched, timeout=30).returncode, 0)
            wait_for("the startup id on the window", lambda: app.xprop(window, "_NET_STARTUP_ID"),
                     lambda text: "e2e-launcher/selo|1234-0-host_TIME42" in text)

    def test_closing_in_fullscreen_leaves_fullscreen_before_hiding(self):
        with Session() as session, FixtureSite(), App(session, program("lifecycle")) as app:
            window = app.wait_for_window()[0]
            ask_window_manager(session, window, "fullscreen")
            wait_for_wm_state(session, window, "_NET_WM_STATE_FULLSCREEN")
            close_with_button(app, window)
            wait_for_wm_state(session, window, "_NET_WM_STATE_FULLSCREEN", present=False)
            self.assertEqual(app.windows(), [window], "hidden before the fullscreen transition ended")
            wait_for("the window to be hidden", app.windows, lambda shown: not shown)
            self.assertIsNone(app.process.poll())

    def test_with_several_windows_a_second_launch_opens_another_one(self):
        with Session() as session, FixtureSite(), App(session, program("multiwindow")) as app:
            first = app.wait_for_window()[0]
            self.assertEqual(subprocess.run([app.binary], env=session.env, timeout=30).returncode, 0)
            windows = app.wait_for_window(count=2)
            self.assertIn(first, windows)
            self.assertEqual(sorted(app.title(w) for w in windows), ["multi", "multi"])

    def test_the_window_state_is_written_on_exit_and_applied_on_the_next_start(self):
        with Session() as session, FixtureSite():
            state_file = os.path.join(session.env["XDG_DATA_HOME"], "com.selo.e2e-closing", ".window-state.json")
            with App(session, program("closing")) as app:
                window = app.wait_for_window()[0]
                close_with_button(app, window)
                self.assertEqual(app.process.wait(timeout=30), 0)
            with open(state_file) as f:
                text = f.read()
            saved = json.loads(text)
            self.assertEqual(list(saved["selo"].keys()), KEYS)
            self.assertEqual((saved["selo"]["width"], saved["selo"]["height"]), (900, 640))
            self.assertIn('\n  "selo": {\n    "width": 900', text)

            # A size is applied; a position on no monitor is not.
            saved["selo"].update(width=700, height=500, x=5000, y=5000, prev_x=5000, prev_y=5000)
            with open(state_file, "w") as f:
                json.dump(saved, f)
            with App(session, program("closing")) as app:
                window = app.wait_for_window()[0]
                wait_for("the saved width", lambda: app.geometry(window), lambda seen: seen["width"] == 700)
                geometry = app.geometry(window)
                self.assertEqual(geometry["height"], 500)
                self.assertLess(geometry["x"], 1920)
                self.assertLess(geometry["y"], 1080)

    def test_an_unreadable_window_state_file_is_said_once_and_left_as_it_is(self):
        # A pipe would hold up a reader that waits for a writer, a link to /dev/zero one that reads
        # to the end; as root, modes make nothing unreadable.
        for name, put in (("a pipe", os.mkfifo), ("a link to /dev/zero", lambda path: os.symlink("/dev/zero", path))):
            with self.subTest(name), Session() as session, FixtureSite():
                data = os.path.join(session.env["XDG_DATA_HOME"], "com.selo.e2e-closing")
                os.makedirs(data)
                state_file = os.path.join(data, ".window-state.json")
                put(state_file)
                kind = os.lstat(state_file).st_mode
                with App(session, program("closing")) as app:
                    window = app.wait_for_window()[0]
                    close_with_button(app, window)
                    self.assertEqual(app.process.wait(timeout=30), 0)
                said = [line for line in app.stderr().splitlines() if "Window states not restored" in line]
                self.assertEqual(len(said), 1, app.stderr())
                self.assertIn(state_file, said[0])
                self.assertEqual(os.lstat(state_file).st_mode, kind)


if __name__ == "__main__":
    unittest.main()
