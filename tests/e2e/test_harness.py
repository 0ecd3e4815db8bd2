"""The stand-in desktop services of the harness, checked on their own so that a test built on them
can trust what they record: the URL handler, the clipboard helper, keys sent without activating a
window, and the StatusNotifierWatcher with a small tray item of its own."""
import json
import os
import subprocess
import unittest

from harness.desktop import focused_window, hold_keys, open_other_window, send_keys
from harness.session import GI_PYTHON, Session
from harness.wait import wait_for

# A tray item as a program exports one: Activate and a menu entry "Show" that are recorded.
ITEM = """
import json, sys
from gi.repository import Gio, GLib
log = sys.argv[1]
ITEM_XML = '''<node><interface name="org.kde.StatusNotifierItem">
  <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
  <property name="Id" type="s" access="read"/><property name="Menu" type="o" access="read"/>
</interface></node>'''
MENU_XML = '''<node><interface name="com.canonical.dbusmenu">
  <method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/>
    <arg type="as" direction="in"/><arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/></method>
  <method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="in"/><arg type="u" direction="in"/></method>
</interface></node>'''
def record(**entry):
    with open(log, "a") as f:
        f.write(json.dumps(entry) + "\\n")
def on_item(connection, sender, path, interface, method, params, invocation):
    record(call=method, args=list(params.unpack()))
    invocation.return_value(None)
def on_menu(connection, sender, path, interface, method, params, invocation):
    if method == "GetLayout":
        show = GLib.Variant("(ia{sv}av)", (7, {"label": GLib.Variant("s", "_Show")}, []))
        root = (0, {"children-display": GLib.Variant("s", "submenu")}, [show])
        invocation.return_value(GLib.Variant("(u(ia{sv}av))", (1, root)))
    else:
        record(call=method, args=list(params.unpack())[:2])
        invocation.return_value(None)
def item_property(connection, sender, path, interface, name):
    return {"Id": GLib.Variant("s", "stand-in-item"), "Menu": GLib.Variant("o", "/Menu")}[name]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/StatusNotifierItem", Gio.DBusNodeInfo.new_for_xml(ITEM_XML).interfaces[0],
                    on_item, item_property, None)
bus.register_object("/Menu", Gio.DBusNodeInfo.new_for_xml(MENU_XML).interfaces[0], on_menu, None, None)
bus.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
              "RegisterStatusNotifierItem", GLib.Variant("(s)", ("/StatusNotifierItem",)), None,
              Gio.DBusCallFlags.NONE, 5000, None)
GLib.MainLoop().run()
"""


class HarnessTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session())

    def test_addresses_opened_in_the_session_reach_the_url_recorder(self):
        for url in ("https://example.invalid/x", "mailto:nobody@example.org", "tel:+123"):
            opened = self.session.run("gio", "open", url, timeout=20)
            self.assertEqual(opened.returncode, 0, opened.stderr)
        self.assertEqual([entry["url"] for entry in self.session.opened_urls.wait_for_count(3)],
                         ["https://example.invalid/x", "mailto:nobody@example.org", "tel:+123"])
        self.assertEqual(self.session.opened_urls.wait_for_entry(lambda entry: entry["url"].startswith("tel:")),
                         {"url": "tel:+123"})

    def test_the_clipboard_is_set_and_read_from_outside(self):
        self.assertIsNone(self.session.read_clipboard())
        self.session.set_clipboard("first ✓")
        self.assertEqual(self.session.read_clipboard(), "first ✓")
        self.session.set_clipboard("second")
        self.assertEqual(self.session.read_clipboard(), "second")

    def test_keys_go_to_the_focused_window_without_activating_one(self):
        events = os.path.join(self.session.home, "xev.log")
        with open(events, "w") as out:
            tester = subprocess.Popen(["stdbuf", "-oL", "xev", "-name", "key tester", "-event", "structure",
                                       "-event", "keyboard"], env=self.session.env, stdout=out)
        self.session.processes.append(tester)
        def read():
            with open(events) as f:
                return f.read()
        wait_for("xev's window to be mapped", read, lambda text: "MapNotify" in text)
        window = wait_for("xev's window", lambda: self.session.run(
            "xdotool", "search", "--onlyvisible", "--name", "^key tester$").stdout.split())[0]
        self.session.run("xdotool", "windowactivate", "--sync", window)

        send_keys(self.session, "ctrl+shift+k")
        hold_keys(self.session, "ctrl+shift+k", 0.2)
        # With shift held, xev names the key by its upper-case keysym.
        k_events = lambda text: [block.split()[0] + (" with ctrl+shift" if "state 0x5," in block else "")
                                 for block in text.split("\n\n") if "(keysym 0x4b, K)" in block]
        seen = wait_for("two presses and releases of k", lambda: k_events(read()), lambda k: len(k) >= 4)
        self.assertEqual(seen, ["KeyPress with ctrl+shift", "KeyRelease with ctrl+shift"] * 2)

        other = open_other_window(self.session)
        self.assertEqual(focused_window(self.session), other)

    def test_the_watcher_records_tray_items_and_calls_them(self):
        watcher = self.session.start_status_notifier_watcher()
        log = os.path.join(self.session.home, "item.jsonl")
        item_process = subprocess.Popen([GI_PYTHON, "-c", ITEM, log], env=self.session.env)
        self.session.processes.append(item_process)

        item = watcher.wait_for_item()
        self.assertEqual(item.path, "/StatusNotifierItem")
        self.assertEqual(item.properties()["Id"], "stand-in-item")
        item.activate(3, 4)
        self.assertEqual([entry["properties"]["label"] for entry in item.menu_entries()], ["_Show"])
        item.click_menu_entry("Show")
        with open(log) as f:
            calls = [json.loads(line) for line in f]
        self.assertEqual(calls, [{"call": "Activate", "args": [3, 4]}, {"call": "Event", "args": [7, "clicked"]}])

        item_process.terminate()
        item_process.wait()
        wait_for("the item to leave the watcher", watcher.items, lambda items: not items)


if __name__ == "__main__":
    unittest.main()
