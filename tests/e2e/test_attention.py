"""The site's unread count outside its pages, where a dock reads it (the launcher entry signal), on
the tray icon (drawn into its pixels) and in its tooltip, and the main window asking for the user's
attention (its urgency hint, the launcher entry's urgent flag) until the user turns to it."""
import base64
import unittest

from harness.app import App, program
from harness.desktop import focused_window, open_other_window
from harness.page_driver import PageDriver
from harness.server import HTTPS, HTTPS_PORT, FixtureSite
from harness.session import Session
from harness.wait import wait_for

LAUNCHER_URI = "application://com.selo.e2e-attention.desktop"
URGENT = "The urgency hint bit is set"


def icon(item):
    """The tray icon as rows of (alpha, red, green, blue)."""
    [(width, height, pixels)] = item.properties()["IconPixmap"]
    data = base64.b64decode(pixels) if isinstance(pixels, str) else bytes(pixels)
    return [[tuple(data[(y * width + x) * 4:(y * width + x) * 4 + 4]) for x in range(width)]
            for y in range(height)]


def badge_pixels(rows):
    """The badge's red pixels in the icon, and the white ones of its figures: those within the
    rectangle around the red ones."""
    red = [(x, y) for y, row in enumerate(rows) for x, (a, r, g, b) in enumerate(row)
           if a > 200 and r > 180 and g < 70 and b < 70]
    if not red:
        return 0, 0
    left, right = min(x for x, _ in red), max(x for x, _ in red)
    top, bottom = min(y for _, y in red), max(y for _, y in red)
    white = sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1)
                if rows[y][x][0] > 200 and min(rows[y][x][1:]) > 220)
    return len(red), white


def tooltip(item):
    return item.properties()["ToolTip"][2]


class UnreadCountTest(unittest.TestCase):
    def test_counts_show_on_the_launcher_and_the_tray_and_foreign_pages_never_count(self):
        with Session() as session, FixtureSite() as site:
            launcher = session.start_launcher_listener()
            watcher = session.start_status_notifier_watcher()
            page = PageDriver(site)
            with App(session, program("attention")):
                page.wait_ready()
                item = watcher.wait_for_item()
                plain = icon(item)
                self.assertEqual(tooltip(item), "")

                # Titles that only look like counts, then one that is.
                page.run("for (const t of ['(3', '(-1) x', '(\\u0663) x', '(3)x', 'Inbox']) document.title = t;"
                         "document.title = '(3) Inbox';")
                entry = launcher.wait_for_entry(lambda e: "count" in e)
                self.assertEqual((entry["uri"], entry["count"], entry["count-visible"]), (LAUNCHER_URI, 3, True))
                wait_for("the count in the tooltip", lambda: tooltip(item), lambda text: text == "3 unread")
                three = icon(item)
                red, white = badge_pixels(three)
                self.assertGreater(red, 150)
                self.assertGreater(white, 20)
                self.assertEqual(badge_pixels(plain), (0, 0))

                # A page of another site neither gets the API nor counts by title.
                page.navigate(f"https://localhost:{HTTPS_PORT}/basic.html")
                self.assertEqual(page.run("document.title = '(7) Elsewhere'; return typeof navigator.setAppBadge;"),
                                 "undefined")
                page.navigate(f"{HTTPS}/basic.html?back")
                launcher.wait_for_entry(lambda e: e.get("count-visible") is False, what="the count gone")

                # The Badging API, once used, is the count; a title's count no longer is.
                page.run("await navigator.setAppBadge(120); document.title = '(5) Inbox';")
                launcher.wait_for_entry(lambda e: e.get("count") == 120)
                wait_for("the count in the tooltip", lambda: tooltip(item), lambda text: text == "120 unread")
                many = icon(item)
                self.assertNotEqual(many, three)
                self.assertGreater(badge_pixels(many)[1], badge_pixels(three)[1])

                # A flood: the latest count wins.
                page.run("for (let i = 1; i <= 10000; i += 1) navigator.setAppBadge(i);")
                launcher.wait_for_entry(lambda e: e.get("count") == 10000)
                self.assertRaises(Exception, page.run, "await navigator.setAppBadge(-1);")

                page.run("await navigator.clearAppBadge();")
                last = wait_for("the count cleared", launcher.entries, lambda e: e[-1].get("count-visible") is False)[-1]
                self.assertEqual(last["count"], 0)
                wait_for("the plain icon back", lambda: icon(item), lambda rows: rows == plain)
                self.assertEqual(tooltip(item), "")
                self.assertNotIn(5, [e["count"] for e in launcher.entries()])
                self.assertNotIn(7, [e["count"] for e in launcher.entries()])


class AttentionTest(unittest.TestCase):
    def test_news_while_the_user_looks_elsewhere_asks_for_attention_until_the_window_has_the_focus(self):
        with Session() as session, FixtureSite() as site:
            shown = session.start_notification_server()
            launcher = session.start_launcher_listener()
            watcher = session.start_status_notifier_watcher()
            page = PageDriver(site)
            with App(session, program("attention")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                item = watcher.wait_for_item()
                wait_for("the main window focused", lambda: focused_window(session), lambda w: w == main)

                # Another program has the focus: a notification marks the window urgent.
                open_other_window(session)
                page.run("new Notification('New match', {body: 'A job for you'});")
                shown.wait_for_count(1)
                wait_for("the urgency hint", lambda: app.xprop(main, "WM_HINTS"), lambda out: URGENT in out)
                launcher.wait_for_entry(lambda e: e.get("urgent") is True)

                # The user turns to the window: the mark goes.
                session.run("xdotool", "windowactivate", "--sync", str(main))
                wait_for("the urgency hint gone", lambda: app.xprop(main, "WM_HINTS"), lambda out: URGENT not in out)
                wait_for("the launcher entry calm", launcher.entries, lambda e: e[-1].get("urgent") is False)

                # Hidden in the tray: a count that grows asks for attention, one that falls does not.
                item.activate()
                wait_for("the window hidden", app.windows, until=lambda windows: not windows)
                page.run("document.title = '(4) Inbox';")
                launcher.wait_for_entry(lambda e: e.get("count") == 4 and e.get("urgent") is True)
                item.activate()
                wait_for("the window shown", app.windows, until=lambda windows: windows == [main])
                wait_for("the launcher entry calm", launcher.entries, lambda e: e[-1].get("urgent") is False)
                page.run("document.title = '(2) Inbox';")
                entry = launcher.wait_for_entry(lambda e: e.get("count") == 2)
                self.assertFalse(entry["urgent"])
