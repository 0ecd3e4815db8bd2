"""The menu's "Start at Login": the XDG autostart entry it writes and removes, the check mark that
shows whether the entry is there, a start from the entry (in the tray, no window) and the entry run
again while the program runs (nothing happens)."""
import os
import shlex
import subprocess
import unittest

from harness import bus
from harness.app import App, program
from harness.desktop import focused_window, open_other_window
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

BUS_NAME = "com.selo.e2e-attention"
OBJECT_PATH = "/com/selo/e2e_attention"
ITEM = "start_at_login"


def checked(session):
    [(enabled, _, state)] = bus.call(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Describe", f"('{ITEM}',)")
    return enabled and state == [True]


def choose(session):
    bus.call(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Activate", f"('{ITEM}', @av [], @a{{sv}} {{}})")


def exec_line(entry):
    with open(entry) as f:
        [line] = [line for line in f if line.startswith("Exec=")]
    return shlex.split(line[len("Exec="):])


class StartAtLoginTest(unittest.TestCase):
    def test_the_entry_is_written_started_from_in_the_tray_and_removed(self):
        with Session() as session, FixtureSite() as site:
            watcher = session.start_status_notifier_watcher()
            page = PageDriver(site)
            autostart = os.path.join(session.env["XDG_CONFIG_HOME"], "autostart")
            entry = os.path.join(autostart, f"{BUS_NAME}.desktop")
            with App(session, program("attention")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                wait_for("the item unchecked", lambda: bus.call(
                    session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.List")[0], lambda names: ITEM in names)
                self.assertFalse(checked(session))
                choose(session)
                wait_for("the item checked", lambda: checked(session))
                argv = exec_line(entry)
                self.assertEqual(argv, [os.path.realpath(program("attention")), "--autostart"])

                # The session running the entry again while the program runs changes nothing.
                other = open_other_window(session)
                again = subprocess.run(argv, env=session.env, capture_output=True, timeout=60)
                self.assertEqual(again.returncode, 0, again.stderr)
                wait_for("a page answer", lambda: page.run("return 1;"))
                self.assertEqual(focused_window(session), other)
                self.assertEqual(app.windows(), [main])

            # The user's own edit of the entry stays, and the item shows it as on.
            with open(entry, "a") as f:
                f.write("X-Edited-By-Hand=true\n")
            with open(entry) as f:
                edited = f.read()
            with App(session, argv[0], argv[1:]) as app:
                page.wait_ready()
                item = wait_for("this run's tray item", lambda: [
                    i for i in watcher.items() if f"-{app.process.pid}-" in i.bus_name])[0]
                self.assertEqual(item.properties()["Status"], "Active")
                wait_for("the item checked", lambda: checked(session))
                self.assertEqual(app.windows(only_visible=True), [])
                with open(entry) as f:
                    self.assertEqual(f.read(), edited)

                # Chosen again, the entry goes.
                choose(session)
                wait_for("the item unchecked", lambda: not checked(session))
                self.assertFalse(os.path.exists(entry))
                self.assertEqual(app.windows(only_visible=True), [])

    def test_a_file_where_the_autostart_folder_should_be_is_reported_and_the_program_runs_on(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            # The error names the path, which here holds markup: the toast shows it as text.
            config = os.path.join(session.home, '<img src=x onerror="told.push(1)">')
            os.makedirs(config)
            session.env["XDG_CONFIG_HOME"] = config
            autostart = os.path.join(config, "autostart")
            with open(autostart, "w") as f:
                f.write("not a folder")
            with App(session, program("attention")) as app:
                page.wait_ready()
                app.wait_for_window()
                # The site tries to take the toasts' place; the program's toast reaches the page anyway.
                page.run("""
                    window.told = [];
                    window.toasts = [];
                    try { __selo.toasts = { show: (text) => told.push(text) }; } catch {}
                    try { __selo.toasts.show = (text) => told.push(text); } catch {}
                    new MutationObserver((changes) => {
                      for (const change of changes) {
                        for (const node of change.addedNodes) {
                          if (node.nodeType === 1 && node.style.zIndex === '999999') {
                            toasts.push({ text: node.textContent, elements: node.childElementCount });
                          }
                        }
                      }
                    }).observe(document.body, { childList: true });""")
                wait_for("the menu published", lambda: bus.call(
                    session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.List")[0], lambda names: ITEM in names)
                choose(session)
                toasts = page.wait_until("toasts.length && toasts")
                self.assertIn(f"Start at Login failed: Cannot make the folder {autostart}", toasts[0]["text"])
                self.assertEqual(toasts[0]["elements"], 0)
                self.assertEqual(page.run("return told;"), [])
                self.assertIn("Start at Login", app.stderr())
                self.assertFalse(checked(session))
                self.assertEqual(page.run("return 'answering';"), "answering")
            with open(autostart) as f:
                self.assertEqual(f.read(), "not a folder")
