"""The page bridge in the real web view: the configuration object, commands and the access list by
origin, frames, the pages of popups told apart by their tokens, large messages and notifications."""
import json
import unittest

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import HTTP, HTTPS, HTTPS_PORT, FixtureSite
from harness.session import Session
from harness.wait import wait_for

KEYS = ["url", "hide_title_bar", "fullscreen", "maximize", "width", "height", "resizable", "url_type",
        "always_on_top", "dark_mode", "disabled_web_shortcuts", "activation_shortcut", "hide_on_close",
        "incognito", "title", "enable_wasm", "enable_drag_drop", "new_window", "start_to_tray",
        "force_internal_navigation", "internal_url_regex", "zoom", "min_width", "min_height",
        "ignore_certificate_errors"]

COMMAND_RESULTS = [
    {"ok": True, "value": None},
    {"ok": False, "value": "invalid args `params` for command `send_notification`: missing field `icon`"},
    {"ok": False, "value": "invalid args `params` for command `download_file`: "
                           "command download_file missing required key params"},
    {"ok": False, "value": "invalid args `mode` for command `update_theme_mode`: "
                           "command update_theme_mode missing required key mode"},
    {"ok": False, "value": "Command Send_Notification not found"},
    {"ok": False, "value": "Command no_such_command not found"},
    {"ok": True, "value": None},
]

MAIN_PAGE = f"{HTTPS}/bridge.html"
# The same page from a plain-http origin and from a host without a dot.
ORIGINS = {"https": MAIN_PAGE, "http": f"{HTTP}/bridge.html",
           "localhost": f"https://localhost:{HTTPS_PORT}/bridge.html"}


class BridgeTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session())
        self.notifications = self.session.start_notification_server()
        self.site = self.enterContext(FixtureSite())
        self.page = PageDriver(self.site)
        self.app = self.enterContext(App(self.session, program("bridge")))
        self.main = self.page.wait_ready(href_contains=MAIN_PAGE)

    def tearDown(self):
        self.assertIsNone(self.app.process.poll(), "the program ended")

    def open_popup(self, url, width, height):
        """Opens a popup from the targeted page and targets the popup's page."""
        self.page.run(f"window.open({json.dumps(url)}, '_blank', 'width={width},height={height}');")
        return self.page.wait_ready(href_contains=url)

    def test_the_configuration_object_and_the_bridge_are_there_before_the_page_runs(self):
        early = self.page.run("return early;")
        self.assertTrue(early["hasBridge"])
        self.assertEqual(list(json.loads(early["configText"]).keys()), KEYS)
        self.assertEqual(json.loads(early["configText"])["title"], "Bridge")
        self.assertEqual(self.page.run("return await earlyCall;"),
                         {"ok": False, "value": "Command no_such_command not found"})
        # It learns the notification permission once the page has been parsed.
        self.assertEqual(self.page.run("""
            for (let i = 0; i < 100 && earlyNotification.permission !== "granted"; i++) {
              await new Promise((resolve) => setTimeout(resolve, 20));
            }
            return earlyNotification.permission;"""), "granted")

    def test_page_commands_work_everywhere_and_platform_operations_only_for_https_hosts_with_a_dot(self):
        seen = {}
        for origin, url in ORIGINS.items():
            self.page.navigate(url)
            seen[origin] = self.page.run("""return {results: await commandResults(), windowOps: await windowOps(),
                                                    hostile: await deeplyNested()};""")
        for origin in ORIGINS:
            with self.subTest(origin):
                self.assertEqual(seen[origin]["results"], COMMAND_RESULTS)
                self.assertFalse(seen[origin]["hostile"]["ok"])
                refused = seen[origin]["windowOps"]["httpFetch"]
                self.assertFalse(refused["ok"])
                self.assertIn("http:fetch not allowed", refused["value"])
        https = seen["https"]["windowOps"]
        self.assertEqual(https["isFullscreen"], {"ok": True, "value": False})
        self.assertNotIn("not allowed", str(https["openExternal"]["value"]))
        self.assertEqual(self.session.opened_urls.wait_for_count(1), [{"url": "mailto:nobody@example.org"}])
        for origin in ("http", "localhost"):
            for op in ("isFullscreen", "openExternal"):
                outcome = seen[origin]["windowOps"][op]
                self.assertFalse(outcome["ok"], (origin, op))
                self.assertIn("not allowed on window selo", outcome["value"], (origin, op))
        self.assertEqual(len(self.session.opened_urls.entries()), 1, "a refused address was opened")

    def test_frames_reach_neither_the_bridge_nor_the_configuration(self):
        frame = self.page.run("return document.querySelector('iframe').contentWindow.frameReport || null;")
        self.assertEqual(frame, {"hasBridge": False, "hasConfig": False, "hasHandler": False, "hasPageScripts": False})

    def test_large_messages_travel_in_parts_and_a_page_cannot_send_parts_of_its_own(self):
        self.assertEqual(self.page.run("return await bigMessage();"),
                         {"ok": False, "value": "invalid args `mode` for command "
                                                "`update_theme_mode`: invalid type: integer `5`, expected a string"})
        # Parts, like the relay's other marks, come from the relay alone.
        self.assertEqual(self.page.run("return await forgedPart();"), {"ok": False, "value": "Invalid message"})

    def test_a_call_is_answered_alike_whether_its_message_is_small_or_large(self):
        # Small messages are handled on the main thread (and a command that may block moves to a
        # worker from there); larger ones are parsed on a worker. The answers must not differ.
        sizes = [10, 16000, 17000, 300000]
        seen = self.page.run("""
            const call = async (cmd, args) => {
              try { return {ok: true, value: await window.__SHELL__.invoke(cmd, args)}; }
              catch (error) { return {ok: false, value: String(error)}; }
            };
            const results = {};
            for (const size of %s) {
              const pad = "x".repeat(size);
              const joined = await call("path:join", {paths: ["/a", pad]});
              results[size] = [
                {ok: joined.ok, same: joined.value === "/a/" + pad},
                await call("notification:notify", {title: "size " + size, body: pad}),
                await call("update_theme_mode", {mode: 5, pad}),
              ];
            }
            return results;""" % json.dumps(sizes))
        refused = "invalid args `mode` for command `update_theme_mode`: invalid type: integer `5`, expected a string"
        for size in sizes:
            with self.subTest(size=size):
                self.assertEqual(seen[str(size)], [{"ok": True, "same": True}, {"ok": True, "value": None},
                                                   {"ok": False, "value": refused}])
        shown = self.notifications.wait_for_count(len(sizes))
        self.assertEqual([n["summary"] for n in shown], [f"size {s}" for s in sizes])

    def test_popups_sharing_the_main_pages_content_are_told_apart_by_their_tokens(self):
        self.open_popup(f"{HTTPS}/secondary.html", 400, 300)
        secondary = self.page.run("return await popupReport();")
        self.open_popup("/secondary.html?depth=2", 500, 350)
        secondary_2 = self.page.run("return await popupReport();")
        self.page.use(self.main)
        self.assertEqual(self.page.run("return await windowOps();")["isFullscreen"], {"ok": True, "value": False})

        self.assertEqual(secondary["configKeys"], KEYS)
        self.assertFalse(secondary["isFullscreen"]["ok"])
        self.assertIn("not allowed on window selo-1", secondary["isFullscreen"]["value"])
        self.assertTrue(secondary["hasOpener"])
        self.assertIn("not allowed on window selo-2", secondary_2["isFullscreen"]["value"])
        windows = self.app.wait_for_window(count=3)
        # The popups show their page's title once it is there (their host until then).
        wait_for("the windows' titles", lambda: sorted(self.app.title(w) for w in windows),
                 lambda titles: titles == ["Bridge", "secondary", "secondary"])
        # Windows made after the first one was on screen take the icons at once.
        self.assertTrue(all("Icon (64 x 64)" in self.app.xprop(w, "_NET_WM_ICON") for w in windows))
        sizes = sorted((self.app.geometry(w)["width"], self.app.geometry(w)["height"]) for w in windows)
        self.assertEqual(sizes[-1], (900, 640))
        # A page's window.open sizes are those of the new page, below the window's menu bar.
        (width_1, height_1), (width_2, height_2) = sizes[:2]
        self.assertEqual((width_1, width_2), (400, 500))
        self.assertEqual(height_1 - 300, height_2 - 350)
        self.assertTrue(0 < height_1 - 300 < 60, sizes)

    def test_notifications_from_the_main_page_and_from_popups_reach_the_desktop(self):
        # Without an image of their own, the notifications show the program's icon.
        icon = "com.selo.e2e-bridge"
        self.assertEqual(self.page.run("return (await commandResults())[0];"), {"ok": True, "value": None})
        self.open_popup(f"{HTTPS}/secondary.html", 400, 300)
        self.assertEqual(self.page.run("return await notify();"), {"ok": True, "value": None})
        self.open_popup("/secondary.html?depth=2", 500, 350)
        self.assertEqual(self.page.run("return await notify();"), {"ok": True, "value": None})
        shown = self.notifications.wait_for_count(3)
        self.assertEqual([(n["summary"], n["body"], n["icon"]) for n in shown],
                         [("Hi", "There", icon)] + [("From", "secondary", icon)] * 2)


if __name__ == "__main__":
    unittest.main()
