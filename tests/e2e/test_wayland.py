"""The program in a Wayland session of real desktop programs (sway headless, waybar, mako, foot):
the page, a second launch and the other ways back to the window with the compositor's activation
token, hide on close and the tray, notifications, downloads and the window state, and no GTK
criticals or warnings of the program's own."""
import json
import os
import re
import subprocess
import time
import unittest

from harness import bus, processes
from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import HTTP, FixtureSite
from harness.tray import ITEM, wait_for_host_item
from harness.wait import wait_for
from harness.wayland_session import WaylandSession

SEND = """
window.clicks = [];
const n = new Notification('from wayland', {body: 'click me'});
n.onclick = () => clicks.push('clicked');
"""


def own_complaints(app):
    """GLib's criticals and warnings in the program's stderr (GTK, GDK, GLib, GLib-GIO, ...)."""
    return re.findall(r"^.*-(?:CRITICAL|WARNING) \*\*.*$", app.stderr(), re.MULTILINE)


def launch(session, app, token=None):
    """A second launch of the program, with `token` (text or bytes) as its launcher's token."""
    env = dict(session.env)
    if token is not None:
        env["XDG_ACTIVATION_TOKEN"] = token
    return subprocess.run([app.binary], env=env, timeout=60, capture_output=True,
                          **session.identity).returncode


class WaylandTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(WaylandSession())
        self.site = self.enterContext(FixtureSite())
        self.page = PageDriver(self.site)

    def start(self, name):
        app = self.enterContext(App(self.session, program(name)))
        self.page.wait_ready()
        window = self.wait_for_window(app)
        # Checked after the test's own block has ended: the program must not complain at any point.
        self.addCleanup(lambda: self.assertEqual(own_complaints(app), []))
        return app, window

    def wait_for_window(self, app, what="the program's window"):
        return wait_for(what, lambda: app.running() and self.session.windows(app.process.pid),
                        lambda found: len(found) == 1)[0]

    def wait_for_focus(self, app):
        wait_for("the program's window to have the focus", self.session.focused_window,
                 lambda w: w is not None and w["pid"] == app.process.pid, timeout=30)

    def without_focus_on_map(self, app):
        """From here on sway gives the program's window no focus when it is shown again, as desktops
        that guard the focus do: only an activation token brings it forward."""
        app_id = self.session.windows(app.process.pid)[0]["app_id"]
        self.session.swaymsg("no_focus", f'[app_id="{app_id}"]')

    def close(self, app):
        """What the window's close button does: the compositor asks the window to close."""
        self.session.swaymsg(f"[pid={app.process.pid}]", "kill")
        wait_for("the window hidden", lambda: self.session.windows(app.process.pid), lambda w: not w)

    def test_the_page_loads_in_a_window_of_the_programs_own_app_id(self):
        app, window = self.start("basic")
        self.assertEqual(window["app_id"], "com.selo.e2e-basic")
        self.assertTrue(window["focused"])
        self.assertEqual(self.page.run("return location.pathname;"), "/basic.html")

    def test_a_second_launch_takes_the_focus_with_its_launchers_token(self):
        app, _ = self.start("lifecycle")
        spent = self.session.activation_token()
        self.session.open_other_window()
        self.assertEqual(launch(self.session, app, spent), 0)
        self.wait_for_focus(app)

        # Tokens that cannot bring the window forward are still a hand-over like one without any,
        # and the program runs on (a 10 KiB token sent to the compositor would end the connection).
        self.session.open_other_window()
        for name, token in (("none", None), ("empty", ""), ("10 KiB", "a" * 10240),
                            ("not UTF-8", b"\xff\xfe-token"), ("spent", spent)):
            with self.subTest(token=name):
                self.assertEqual(launch(self.session, app, token), 0)
        self.assertEqual(launch(self.session, app, self.session.activation_token()), 0)
        self.wait_for_focus(app)

        # A launch without a token still brings a hidden window back, and one with a token, also
        # where the desktop would not focus it by itself.
        self.close(app)
        self.assertEqual(launch(self.session, app), 0)
        self.wait_for_window(app, "the window back")
        self.without_focus_on_map(app)
        self.close(app)
        self.session.open_other_window()
        self.assertEqual(launch(self.session, app, self.session.activation_token()), 0)
        self.wait_for_focus(app)

    def test_hidden_on_close_and_back_by_the_tray_host(self):
        self.session.start_tray_host()
        app, _ = self.start("wayland")
        item = wait_for_host_item(self.session)

        self.close(app)
        app.running()
        item.activate()
        self.wait_for_window(app, "the window back")
        self.wait_for_focus(app)

        # A host that has the compositor's token for the click hands it over before Activate.
        self.without_focus_on_map(app)
        self.close(app)
        self.session.open_other_window()
        bus.call(self.session, item.bus_name, item.path, f"{ITEM}.ProvideXdgActivationToken",
                 f"('{self.session.activation_token()}',)")
        item.activate()
        self.wait_for_window(app, "the window back")
        self.wait_for_focus(app)

    def test_a_notification_in_mako_and_its_click(self):
        self.session.start_mako()
        app, _ = self.start("basic")
        self.page.run(SEND)
        shown = wait_for("the notification in mako", self.session.mako_notifications, bool)
        self.assertEqual((shown[0]["summary"], shown[0]["body"]), ("from wayland", "click me"))
        self.assertIn("default", shown[0]["actions"])
        self.close(app)
        self.session.mako_click(shown[0]["id"])
        self.assertEqual(self.page.wait_until("clicks.length && clicks"), ["clicked"])
        self.wait_for_window(app, "the window back")
        self.wait_for_focus(app)

    def test_a_notification_click_with_the_servers_token_takes_the_focus(self):
        # mako sends no token: the stand-in server emits ActivationToken as servers that do.
        shown = self.session.start_notification_server()
        app, _ = self.start("basic")
        self.page.run(SEND)
        notification = shown.wait_for_entry(lambda entry: entry.get("summary") == "from wayland")
        self.without_focus_on_map(app)
        self.close(app)
        self.session.open_other_window()
        self.session.click_notification(notification["id"], self.session.activation_token())
        self.assertEqual(self.page.wait_until("clicks.length && clicks"), ["clicked"])
        self.wait_for_focus(app)

    def test_a_download_lands_in_the_downloads_folder(self):
        body = os.urandom(300_000)
        self.site.routes["/file.bin"] = lambda handler: handler.send_body(
            200, body, "application/octet-stream")
        app, _ = self.start("downloads")
        self.assertIsNone(self.page.run(f"""
            return await window.__SHELL__.invoke('download_file',
                {{params: {{url: '{HTTP}/file.bin', filename: 'file.bin'}}}});""", timeout=60))
        saved = os.path.join(self.session.downloads, "file.bin")
        wait_for("the saved file", lambda: os.path.exists(saved), bool)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), body)

    def test_the_size_is_kept_and_a_state_file_from_x11_restores_what_it_can(self):
        data = os.path.join(self.session.env["XDG_DATA_HOME"], "com.selo.e2e-closing")
        state_file = os.path.join(data, ".window-state.json")
        with App(self.session, program("closing")) as app:
            self.page.wait_ready()
            self.wait_for_window(app)
            self.session.swaymsg(f"[pid={app.process.pid}]", "resize", "set", "700", "500")
            wait_for("the new size", lambda: self.wait_for_window(app)["rect"],
                     lambda rect: (rect["width"], rect["height"]) == (700, 500))
            self.close_to_exit(app)
        with open(state_file) as f:
            saved = json.load(f)["selo"]
        self.assertEqual((saved["width"], saved["height"]), (700, 500))

        # Written under X11: a place far outside every monitor, and the last place a Wayland run
        # cannot know, which stays for the next run under X11.
        saved.update(width=640, height=480, x=-2000000000, y=2000000000, prev_x=40, prev_y=30)
        with open(state_file, "w") as f:
            json.dump({"selo": saved}, f)
        self.session.give(data)
        with App(self.session, program("closing")) as app:
            self.page.wait_ready()
            rect = wait_for("the saved size", lambda: self.wait_for_window(app)["rect"],
                            lambda rect: (rect["width"], rect["height"]) == (640, 480))
            self.assertGreaterEqual(rect["x"], 0)
            self.assertLess(rect["x"], 1920)
            self.close_to_exit(app)
            self.assertEqual(own_complaints(app), [])
        with open(state_file) as f:
            again = json.load(f)["selo"]
        self.assertEqual((again["x"], again["y"], again["prev_x"], again["prev_y"]),
                         (-2000000000, 2000000000, 40, 30))

    def test_the_shortcut_is_bound_through_the_desktop_portal_and_toggles_the_window(self):
        calls = self.session.start_shortcuts_portal()
        app, _ = self.start("wayland")
        bound = calls.wait_for_entry(lambda entry: entry["method"] == "BindShortcuts")
        self.assertEqual(bound["shortcuts"], [["activate", {
            "description": "Show or hide the window", "preferred_trigger": "CTRL+SHIFT+k"}]])
        self.toggles_with_the_shortcut(app)

        # The portal leaves the bus: said once, and the program runs on; back, it binds again.
        processes.stop(self.session.portal_frontend)
        left = "Failed to set global shortcut: the desktop portal left the session bus\n"
        wait_for("the loss on stderr", app.stderr, lambda text: left in text)
        self.session.start_portal_frontend()
        calls.wait_for_count(4)
        self.toggles_with_the_shortcut(app)
        self.assertEqual(app.stderr().count(left), 1)

    def toggles_with_the_shortcut(self, app):
        self.session.press_shortcut()
        wait_for("the window hidden", lambda: self.session.windows(app.process.pid), lambda w: not w)
        time.sleep(0.5)  # past the debounce of the shortcut
        self.session.press_shortcut()
        self.wait_for_window(app, "the window shown")
        self.wait_for_focus(app)
        time.sleep(0.5)

    def test_a_desktop_without_global_shortcuts_is_named_once_and_the_program_runs_on(self):
        # The portal as sway's desktops have it: no backend there offers global shortcuts.
        self.session.start_portal_frontend()
        self.reported_once("this desktop gives programs no global shortcuts")

    def test_a_refused_binding_is_named_once_and_the_program_runs_on(self):
        self.session.start_shortcuts_portal("refuse")
        self.reported_once("the desktop did not give Ctrl+Shift+K")

    def reported_once(self, said):
        app, _ = self.start("wayland")
        line = f"Failed to set global shortcut: {said}\n"
        wait_for("the report on stderr", app.stderr, lambda text: line in text, timeout=60)
        self.assertEqual(self.page.run("return 1 + 1;"), 2)
        self.assertEqual(app.stderr().count("Failed to set global shortcut"), 1)

    def test_a_portal_that_answers_late_binds_the_shortcut_then(self):
        calls = self.session.start_shortcuts_portal("late")
        app, _ = self.start("wayland")
        calls.wait_for_entry(lambda entry: entry["method"] == "BindShortcuts")
        # Meanwhile the program answers; the shortcut works once the desktop has answered.
        self.assertEqual(self.page.run("return 1 + 1;"), 2)
        calls.wait_for_entry(lambda entry: entry["method"] == "answered", timeout=60)
        self.toggles_with_the_shortcut(app)
        self.assertNotIn("Failed to set global shortcut", app.stderr())

    def close_to_exit(self, app):
        self.session.swaymsg(f"[pid={app.process.pid}]", "kill")
        self.assertEqual(app.process.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
