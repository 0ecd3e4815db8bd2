"""The page bridge in the real web view: configuration object, commands, access list, frames,
secondary windows and notifications."""
import json
import os
import time
import unittest

from harness.app import App
from harness.server import FixtureSite
from harness.session import Session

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


def wait_for_lines(path, count, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path) as f:
                lines = [json.loads(line) for line in f if line.strip()]
            if len(lines) >= count:
                return lines
        time.sleep(0.1)
    raise AssertionError(f"fewer than {count} notifications")


class BridgeTest(unittest.TestCase):
    def test_pages_reach_the_native_side_through_the_bridge_and_the_access_list(self):
        with Session() as session, FixtureSite(http_port=18645, https_port=18644) as site:
            notifications = session.start_notification_server()
            with App(session, "bridge") as app:
                reports = {}
                for _ in range(5):
                    report = site.next_report(timeout=60)
                    reports[report.get("phase", report["page"])] = report

                https = reports["https"]
                self.assertTrue(https["hasBridge"])
                self.assertEqual(list(json.loads(https["configText"]).keys()), KEYS)
                self.assertEqual(json.loads(https["configText"])["title"], "Bridge")
                self.assertEqual(https["frame"], {"hasBridge": False, "hasConfig": False,
                                                  "hasHandler": False, "hasPageScripts": False})

                # Page commands work everywhere; platform operations only for https hosts with a dot.
                for phase in ("https", "http", "localhost"):
                    self.assertEqual(reports[phase]["results"], COMMAND_RESULTS, phase)
                    self.assertFalse(reports[phase]["hostile"]["ok"], phase)
                    refused = reports[phase]["windowOps"]["httpFetch"]
                    self.assertFalse(refused["ok"])
                    self.assertIn("http:fetch not allowed", refused["value"])
                self.assertEqual(https["big"], {"ok": False, "value": "invalid args `mode` for command "
                                                "`update_theme_mode`: invalid type: integer `5`, expected a string"})
                self.assertEqual(https["forgedPart"], {"ok": False, "value": "Invalid message part"})
                self.assertEqual(https["windowOps"]["isFullscreen"], {"ok": True, "value": False})
                self.assertNotIn("not allowed", str(https["windowOps"]["openExternal"]["value"]))
                for phase in ("http", "localhost"):
                    for op in ("isFullscreen", "openExternal"):
                        outcome = reports[phase]["windowOps"][op]
                        self.assertFalse(outcome["ok"], (phase, op))
                        self.assertIn("not allowed on window selo", outcome["value"], (phase, op))

                secondary = reports["secondary"]
                self.assertEqual(secondary["configKeys"], KEYS)
                self.assertEqual(secondary["notification"], {"ok": True, "value": None})
                self.assertFalse(secondary["isFullscreen"]["ok"])
                self.assertIn("not allowed on window selo-1", secondary["isFullscreen"]["value"])
                self.assertTrue(secondary["hasOpener"])
                self.assertIn("not allowed on window selo-2", reports["secondary-2"]["isFullscreen"]["value"])
                windows = app.wait_for_window(count=3)
                self.assertEqual(sorted(app.title(w) for w in windows), ["127.0.0.1", "127.0.0.1", "Bridge"])
                sizes = sorted((app.geometry(w)["width"], app.geometry(w)["height"]) for w in windows)
                self.assertEqual(sizes[-1], (900, 640))
                # A page's window.open sizes are those of the new page, below the window's menu bar.
                (w1, h1), (w2, h2) = sizes[:2]
                self.assertEqual((w1, w2), (400, 500))
                self.assertEqual(h1 - 300, h2 - 350)
                self.assertTrue(0 < h1 - 300 < 60, sizes)

                shown = wait_for_lines(notifications, 5)
                self.assertEqual([(n["summary"], n["body"], n["icon"]) for n in shown],
                                 [("Hi", "There", "")] * 3 + [("From", "secondary", "")] * 2)
                self.assertEqual(app.process.poll(), None)


if __name__ == "__main__":
    unittest.main()
