"""The site's web notifications on the desktop: a click leads back to the main window and to the
notification's own click handlers, close() takes it off the desktop, and a page that sends without
end leaves only a few on the desktop while the program goes on answering."""
import unittest

from harness.app import App, program
from harness.desktop import ask_window_manager, focused_window, open_other_window, wait_for_wm_state
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

SEND = """
window.clicks = [];
window.sent = {};
for (const name of %s) {
  const n = new Notification(name, {body: 'from the site'});
  n.onclick = (event) => clicks.push([name, 'onclick', event.type]);
  n.addEventListener('click', () => clicks.push([name, 'listener']));
  sent[name] = n;
}
"""


def notify_entries(shown):
    return [entry for entry in shown.entries() if "summary" in entry]


class NotificationsTest(unittest.TestCase):
    def test_a_click_leads_back_to_the_main_window_and_the_page_and_close_withdraws(self):
        with Session() as session, FixtureSite() as site:
            shown = session.start_notification_server()
            page = PageDriver(site)
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                page.run(SEND % '["first", "second", "third"]')
                wait_for("three notifications", lambda: notify_entries(shown), lambda e: len(e) == 3)
                ids = {entry["summary"]: entry["id"] for entry in notify_entries(shown)}
                self.assertTrue(all(entry["actions"][0] == "default" for entry in notify_entries(shown)))

                page.run("sent.third.close();")
                shown.wait_for_entry(lambda entry: entry.get("closed") == ids["third"])

                # (how the main window is left before the click, the notification clicked)
                for away, name in (("iconify", "first"), ("other window", "second")):
                    with self.subTest(away=away):
                        if away == "iconify":
                            ask_window_manager(session, main, "iconify")
                            wait_for_wm_state(session, main, "_NET_WM_STATE_HIDDEN")
                        else:
                            open_other_window(session)
                            wait_for("the focus elsewhere", lambda: focused_window(session),
                                     lambda w: w != main)
                        session.click_notification(ids[name])
                        self.assertEqual(page.wait_until(f"clicks.length && clicks"),
                                         [[name, "onclick", "click"], [name, "listener"]])
                        wait_for("the main window focused", lambda: focused_window(session),
                                 lambda w: w == main)
                        page.run("clicks.length = 0;")
                # A withdrawn notification's click and a second click lead nowhere.
                session.click_notification(ids["third"])
                session.click_notification(ids["first"])
                self.assertEqual(page.run("return clicks;"), [])

    def test_in_dunst_a_click_leads_back_to_the_main_window_and_close_withdraws(self):
        with Session() as session, FixtureSite() as site:
            session.start_dunst()
            page = PageDriver(site)
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                page.run(SEND % '["first", "second"]')
                wait_for("two notifications in dunst", lambda: session.dunstctl("count", "displayed"),
                         lambda count: count == "2")
                page.run("sent.first.close();")
                wait_for("one withdrawn", lambda: session.dunstctl("count", "displayed"),
                         lambda count: count == "1")
                ask_window_manager(session, main, "iconify")
                wait_for_wm_state(session, main, "_NET_WM_STATE_HIDDEN")
                # dunst's own click on the notification shown first: its default action.
                session.dunstctl("action", "0")
                self.assertEqual(page.wait_until("clicks.length && clicks"),
                                 [["second", "onclick", "click"], ["second", "listener"]])
                wait_for("the main window focused", lambda: focused_window(session),
                         lambda w: w == main)

    def test_a_thousand_notifications_leave_a_few_on_the_desktop_and_the_program_answers(self):
        with Session() as session, FixtureSite() as site:
            shown = session.start_notification_server()
            page = PageDriver(site)
            with App(session, program("basic")) as app:
                page.wait_ready()
                page.run(SEND % "Array.from({length: 1000}, (_, i) => 'n' + i)")
                self.assertEqual(page.run("return 'answering';"), "answering")
                entries = wait_for("1000 notifications", shown.entries,
                                   lambda e: len([x for x in e if "summary" in x]) == 1000, timeout=120)
                # Each beyond the 32 latest took the place of the oldest.
                wait_for("the oldest withdrawn", lambda: [e["closed"] for e in shown.entries() if "closed" in e],
                         lambda closed: len(closed) == 1000 - 32)
                last = [e for e in entries if e.get("summary") == "n999"][0]
                session.click_notification(last["id"])
                self.assertEqual(page.wait_until("clicks.length && clicks"),
                                 [["n999", "onclick", "click"], ["n999", "listener"]])
                app.running()


if __name__ == "__main__":
    unittest.main()
