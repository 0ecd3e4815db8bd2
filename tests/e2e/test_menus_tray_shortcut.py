"""The application menu (published on the session bus, driven over D-Bus and by keys), the tray icon
(a StatusNotifierItem driven through the stand-in watcher) and the activation shortcut (real key
presses through XTEST)."""
import json
import os
import re
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import zlib

from harness import bus
from harness.app import App, program
from harness.desktop import (ask_window_manager, hold_keys, net_wm_state, open_other_window, press_keys,
                             send_keys, wait_for_wm_state)
from harness.page_driver import PageDriver
from harness.server import HTTPS, FixtureSite
from harness.session import Session
from harness.tray import wait_for_host_item
from harness.wait import keeps_holding, wait_for

PAGE = f"{HTTPS}/menus.html"
# A pause between two presses of the activation shortcut longer than its 300 ms debounce, so that
# the second press counts.
PAST_DEBOUNCE = 0.5
BUS_NAME = "com.selo.e2e-menus"
OBJECT_PATH = "/com/selo/e2e_menus"

# Reads the exported menu model (org.gtk.Menus) and prints it as JSON: submenus with their items,
# sections separated by "---".
_READ_MENU = r"""
import json, sys
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
dest, path = sys.argv[1], sys.argv[2]
menus = {}
pending = [0]
seen = set()
while pending:
    groups = [g for g in pending if g not in seen]
    seen.update(groups)
    pending = []
    if not groups:
        break
    reply = bus.call_sync(dest, path, "org.gtk.Menus", "Start", GLib.Variant("(au)", (groups,)),
                          GLib.VariantType("(a(uuaa{sv}))"), 0, -1, None).unpack()[0]
    for group, menu, items in reply:
        menus[(group, menu)] = items
        for item in items:
            for key in (":submenu", ":section"):
                if key in item:
                    pending.append(item[key][0])

def flatten(ref):
    out = []
    for item in menus[tuple(ref)]:
        if ":section" in item:
            if out:
                out.append("---")
            out.extend(flatten(item[":section"]))
        elif ":submenu" in item:
            out.append({"title": item.get("label", ""), "items": flatten(item[":submenu"])})
        else:
            out.append([item.get("label", ""), item.get("action", ""), item.get("accel", "")])
    return out

print(json.dumps([{"title": i["label"], "items": flatten(i[":submenu"])} for i in menus[(0, 0)]]))
"""

# Another X client that takes Ctrl+Shift+K on the root window and keeps it until killed.
_GRAB = r"""
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                       ctypes.c_int, ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
keycode = x.XKeysymToKeycode(display, x.XStringToKeysym(b"k"))
for locks in (0, 2, 16, 18):
    x.XGrabKey(display, keycode, 4 | 1 | locks, x.XDefaultRootWindow(display), 0, 1, 1)
x.XSync(display, 0)
print("ready", flush=True)
time.sleep(3600)
"""


def serve_page(site):
    """A driver for the fixture page, which is served uncacheable: going back and forward then loads
    it anew (and it announces itself) instead of taking it from the back-forward cache."""
    driver = PageDriver(site)
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "site", "menus.html"), "rb") as f:
        body = f.read()
    site.routes["/menus.html"] = lambda handler: handler.send_body(
        200, body, "text/html", {"Cache-Control": "no-store"})
    return driver


def read_menu(session, destination, path):
    """The published menu, once it is there."""
    def attempt():
        result = subprocess.run(["/usr/bin/python3", "-c", _READ_MENU, destination, path],
                                env=session.env, capture_output=True, text=True, timeout=30)
        return json.loads(result.stdout) if result.returncode == 0 else None
    return wait_for(f"the menu at {path}", attempt, until=lambda menu: menu is not None)


def activate(session, action):
    """Chooses a menu item over the bus, as a desktop shell showing the published menu does."""
    bus.call(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Activate", f"('{action}', @av [], @a{{sv}} {{}})")


def call_fails(session, destination, path, method, arguments):
    """The error text of a call that must fail."""
    try:
        bus.call(session, destination, path, method, arguments)
    except AssertionError as failure:
        return str(failure)
    raise AssertionError(f"{method}{arguments} was answered without an error")


class LaunchedIn(App):
    """The program started in a working folder of the test's choosing."""

    def __init__(self, session, binary, cwd):
        self.session = session
        self.binary = binary
        self.stderr_path = os.path.join(session.home, f"{os.path.basename(binary)}-stderr.log")
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen([binary], env=session.env, cwd=cwd,
                                            stdout=subprocess.DEVNULL, stderr=stderr)


class WindowStates:
    """Follows a window's WM_STATE (Normal, Iconic, or Withdrawn when it is gone) as it changes."""

    def __init__(self, session, window):
        self.changes = []
        self.process = subprocess.Popen(["xprop", "-spy", "-id", str(window), "WM_STATE"],
                                        env=session.env, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            if "window state:" in line:
                self.changes.append(line.split(":", 1)[1].strip())
            elif "not found" in line or "no such" in line:
                self.changes.append("Withdrawn")

    def shown_count(self):
        """How often the window was shown; xprop reports the state at its start first."""
        return self.changes[1:].count("Normal")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def png(width, height, rgb):
    """A PNG of one colour, written row by row so that large ones cost little memory."""
    compressor = zlib.compressobj()
    row = b"\0" + bytes(rgb) * width
    data = b"".join(compressor.compress(row) for _ in range(height)) + compressor.flush()
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


EXPECTED_MENU = [
    {"title": "Selo", "items": [["Selo", "app.about", ""], "---", ["Start at Login", "app.start_at_login", ""], "---",
                                ["Hide", "app.hide_app", ""], "---",
                                ["Quit", "app.quit", "<Primary>q"]]},
    {"title": "File", "items": [
        ["New Window", "app.new_window", "<Primary>n"], "---",
        ["Close Window", "app.close-window", "<Primary>w"], "---",
        ["Print…", "app.print", "<Primary>p"], "---",
        ["Clear Cache & Restart", "app.clear_cache_restart", "<Primary><Shift>BackSpace"],
        ["Forget Site Permissions", "app.forget_site_permissions", ""]]},
    {"title": "Edit", "items": [
        ["Undo", "app.undo", "<Primary>z"], ["Redo", "app.redo", "<Primary><Shift>z"], "---",
        ["Cut", "app.cut", "<Primary>x"], ["Copy", "app.copy", "<Primary>c"],
        ["Paste", "app.paste", "<Primary>v"],
        ["Paste and Match Style", "app.paste_and_match_style", "<Primary><Shift><Alt>v"],
        ["Select All", "app.select-all", "<Primary>a"], "---",
        ["Copy URL", "app.copy_url", "<Primary>l"], "---",
        ["Find", "app.find", "<Primary>f"]]},
    {"title": "View", "items": [
        ["Reload", "app.reload", "<Primary>r"], "---",
        ["Zoom In", "app.zoom_in", "<Primary>equal"], ["Zoom Out", "app.zoom_out", "<Primary>minus"],
        ["Actual Size", "app.zoom_reset", "<Primary>0"], "---",
        ["Toggle Full Screen", "app.toggle-fullscreen", "F11"], "---",
        ["Toggle Developer Tools", "app.toggle_devtools", "<Primary><Alt>i"]]},
    {"title": "Navigation", "items": [
        ["Back", "app.go_back", "<Primary>bracketleft"], ["Forward", "app.go_forward", "<Primary>bracketright"],
        ["Go Home", "app.go_home", "<Primary><Shift>h"]]},
    {"title": "Window", "items": [
        ["Minimize", "app.minimize", ""], ["Maximize", "app.maximize", ""], "---",
        ["Toggle Always on Top", "app.always_on_top", ""], "---",
        ["Close Window", "app.close-window", "<Primary>w"]]},
    {"title": "Help", "items": [["Built with Selo V3.11.2", "app.open_project_home_page", ""]]},
]


WINDOW_ICON_SIZES = [16, 24, 32, 48, 64]


def icon_sizes(app, window):
    """The square sizes of the window's icons, once it has them."""
    return wait_for("the window's icons", lambda: [
        int(size) for size in re.findall(r"Icon \((\d+) x \1\)", app.xprop(window, "_NET_WM_ICON"))])


class MenuTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session())
        self.site = self.enterContext(FixtureSite())
        self.page = serve_page(self.site)

    def test_the_published_menu_has_the_seven_submenus_with_their_texts_and_accelerators(self):
        with App(self.session, program("menus")) as app:
            app.wait_for_window()
            menu = read_menu(self.session, BUS_NAME, OBJECT_PATH)
            # Edit's Spelling section follows once the dictionaries are listed (test_spelling.py).
            for submenu in menu:
                while submenu["items"] and isinstance(submenu["items"][-1], dict):
                    submenu["items"].pop()
                    if submenu["items"] and submenu["items"][-1] == "---":
                        submenu["items"].pop()
            self.assertEqual(menu, EXPECTED_MENU)
            enabled = bus.call(self.session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Describe",
                               "('toggle_devtools',)")[0][0]
            self.assertFalse(enabled)

    def test_other_programs_cannot_choose_what_wipes_types_copies_quits_or_launches(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            self.page.wait_ready()
            read_menu(self.session, BUS_NAME, OBJECT_PATH)
            self.session.set_clipboard("the person's own text")
            self.page.run("const e = document.getElementById('editor'); e.value = 'x'; e.focus(); return 1;")
            refused = ("clear_cache_restart", "forget_site_permissions", "quit", "paste_and_match_style",
                       "copy_url", "open_project_home_page", "new_window", "paste", "cut", "copy", "undo",
                       "close-window")
            for action in refused:
                with self.subTest(action=action):
                    self.assertIn("Error", call_fails(self.session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Activate",
                                                      f"('{action}', @av [], @a{{sv}} {{}})"))
            listed = bus.call(self.session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.List")[0]
            self.assertFalse(set(refused) & set(listed), listed)
            # What the desktop's menu may choose still works from there.
            activate(self.session, "zoom_in")
            self.page.wait_until("localStorage.getItem('htmlZoom') === '110%'")
            app.running()
            self.assertEqual(app.windows(), [window])
            self.assertEqual(self.session.opened_urls.entries(), [])
            self.assertEqual(self.session.read_clipboard(), "the person's own text")
            self.assertEqual(self.page.run("return document.getElementById('editor').value;"), "x")

    def test_the_main_window_built_hidden_has_its_menu_bar_and_icons_once_shown(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            self.page.wait_ready()
            height = app.geometry(window)["height"]
            self.page.wait_until(f"innerHeight < {height}")
            bar = height - self.page.run("return innerHeight;")
            self.assertTrue(10 < bar < 60, bar)
            self.assertEqual(icon_sizes(app, window), WINDOW_ICON_SIZES)

    def test_with_one_window_there_is_no_new_window_item_and_ctrl_n_does_nothing(self):
        with App(self.session, program("menus-single")) as app:
            window = app.wait_for_window()[0]
            self.page.wait_ready()
            menu = read_menu(self.session, "com.selo.e2e-menus-single", "/com/selo/e2e_menus_single")
            self.assertEqual(menu[1]["items"], EXPECTED_MENU[1]["items"][2:])
            press_keys(self.session, window, "ctrl+n")
            self.page.wait_until("seen.keyups.includes('Control')")
            keeps_holding("one window", app.windows, 1, lambda windows: windows == [window])

    def test_one_keystroke_steps_the_zoom_once(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            self.page.wait_ready()
            read_menu(self.session, BUS_NAME, OBJECT_PATH)
            # The accelerator acts on the press; the page's own listener does not act again on the
            # release, which the page never sees.
            press_keys(self.session, window, "ctrl+equal")
            self.page.wait_until("seen.keyups.includes('Control')")
            self.assertEqual(self.page.run("return localStorage.getItem('htmlZoom');"), "110%")
            self.assertNotIn("=", self.page.run("return seen.keyups;"))
            activate(self.session, "zoom_in")
            self.page.wait_until("localStorage.getItem('htmlZoom') === '120%'")
            press_keys(self.session, window, "ctrl+minus")
            self.page.wait_until("localStorage.getItem('htmlZoom') === '110%'")
            press_keys(self.session, window, "ctrl+0")
            self.page.wait_until("localStorage.getItem('htmlZoom') === '100%'")

    def test_navigation_reload_and_always_on_top_act_on_the_main_window(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            self.page.wait_ready()
            read_menu(self.session, BUS_NAME, OBJECT_PATH)
            self.page.navigate(PAGE + "?second")
            press_keys(self.session, window, "ctrl+bracketleft")
            self.assertEqual(self.page.wait_ready()["href"], PAGE)
            activate(self.session, "go_forward")
            self.assertEqual(self.page.wait_ready()["href"], PAGE + "?second")
            activate(self.session, "go_home")
            self.assertEqual(self.page.wait_ready()["href"], PAGE)
            self.page.navigate(PAGE + "?main")
            press_keys(self.session, window, "ctrl+r")
            main = self.page.wait_ready(href_contains="?main")

            activate(self.session, "always_on_top")
            wait_for_wm_state(self.session, window, "_NET_WM_STATE_ABOVE")
            activate(self.session, "always_on_top")
            wait_for_wm_state(self.session, window, "_NET_WM_STATE_ABOVE", present=False)
            # Set above by the window manager: the toggle reads that and takes it off.
            ask_window_manager(self.session, window, "set_keep_above", True)
            wait_for_wm_state(self.session, window, "_NET_WM_STATE_ABOVE")
            activate(self.session, "always_on_top")
            wait_for_wm_state(self.session, window, "_NET_WM_STATE_ABOVE", present=False)

            # A secondary window with the focus: the keys still act on the main window, and one
            # keystroke opens one window.
            press_keys(self.session, window, "ctrl+n")
            secondary = next(w for w in app.wait_for_window(count=2) if w != window)
            self.page.wait_ready(href_contains="menus.html")
            self.page.use(main)
            press_keys(self.session, secondary, "ctrl+r")
            self.assertEqual(self.page.wait_ready(href_contains="?main")["href"], PAGE + "?main")
            keeps_holding("two windows", app.windows, 1, lambda windows: len(windows) == 2)

    def test_copy_url_and_paste_and_match_style_use_the_clipboard_natively(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            self.page.wait_ready()
            read_menu(self.session, BUS_NAME, OBJECT_PATH)
            self.page.navigate(PAGE + "?copied")
            press_keys(self.session, window, "ctrl+l")
            wait_for("the address on the clipboard", self.session.read_clipboard,
                     until=lambda text: text == PAGE + "?copied")

            self.session.set_clipboard("pasted from outside")
            self.page.run("const e = document.getElementById('editor'); e.value = 'x'; e.focus(); "
                          "e.setSelectionRange(1, 1);")
            press_keys(self.session, window, "ctrl+shift+alt+v")
            self.assertEqual(self.page.wait_until("editor.value !== 'x' && editor.value"), "xpasted from outside")


class TrayTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session())
        self.site = self.enterContext(FixtureSite())
        self.page = serve_page(self.site)

    def test_the_tray_registers_toggles_and_serves_its_menu(self):
        watcher = self.session.start_status_notifier_watcher()
        watcher_process = self.session.processes[-1]
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            item = watcher.wait_for_item()
            self.assertTrue(item.bus_name.startswith("org.kde.StatusNotifierItem-"), item)
            properties = item.properties()
            self.assertEqual((properties["Title"], properties["Menu"]), ("", "/MenuBar"))
            self.assertEqual(properties["ToolTip"], ["", [], "", ""])
            labels = [entry["properties"]["label"] for entry in item.menu_entries()]
            self.assertEqual(labels, ["New Window", "Hide", "Show", "Quit"])

            # Malformed calls are answered with D-Bus errors; the program runs on.
            menu = "com.canonical.dbusmenu"
            for method, arguments in ((f"{menu}.Event", "(99, 'clicked', <0>, uint32 0)"),
                                      (f"{menu}.Event", "('1', 'clicked', <0>, uint32 0)"),
                                      (f"{menu}.GetLayout", "(-3, -1, @as [])"),
                                      (f"{menu}.GetProperty", "(1, 'no-such-property')"),
                                      (f"{menu}.AboutToShow", "(-5,)"),
                                      (f"{menu}.NoSuchMethod", None)):
                with self.subTest(method=method, arguments=arguments):
                    self.assertIn("Error", call_fails(self.session, item.bus_name, "/MenuBar", method, arguments))
            app.running()

            # A left click hides the window; the next shows it.
            item.activate()
            wait_for("the window hidden", app.windows, until=lambda windows: not windows)
            item.activate()
            wait_for("the window shown", app.windows, until=lambda windows: windows == [window])

            # "Hide" minimizes the window; "Show" brings it back to the front, whatever state it was
            # left in.
            item.click_menu_entry("Hide")
            wait_for_wm_state(self.session, window, "_NET_WM_STATE_HIDDEN")
            item.click_menu_entry("Show")
            wait_for_wm_state(self.session, window, "_NET_WM_STATE_HIDDEN", present=False)
            wait_for("the window focused", lambda: self.session.run("xdotool", "getactivewindow").stdout.strip(),
                     until=lambda active: active == str(window))
            for state in ("maximize", "fullscreen"):
                with self.subTest(state=state):
                    ask_window_manager(self.session, window, state)
                    atom = {"maximize": "_NET_WM_STATE_MAXIMIZED_VERT", "fullscreen": "_NET_WM_STATE_FULLSCREEN"}[state]
                    wait_for_wm_state(self.session, window, atom)
                    item.click_menu_entry("Hide")
                    wait_for_wm_state(self.session, window, "_NET_WM_STATE_HIDDEN")
                    item.click_menu_entry("Show")
                    wait_for_wm_state(self.session, window, "_NET_WM_STATE_HIDDEN", present=False)
                    self.assertIn(atom, net_wm_state(self.session, window))
                    ask_window_manager(self.session, window, "un" + state)
                    wait_for_wm_state(self.session, window, atom, present=False)
            # On another workspace: "Show" brings it where the person is.
            self.session.run("xdotool", "set_desktop_for_window", str(window), "1")
            wait_for("the window on the other workspace", app.windows, until=lambda windows: window not in windows)
            item.click_menu_entry("Show")
            wait_for("the window back in view", app.windows, until=lambda windows: window in windows)

            # "New Window" opens exactly one window.
            item.click_menu_entry("New Window")
            app.wait_for_window(count=2)
            keeps_holding("one new window", lambda: [w for w in app.windows() if w != window], 1,
                          lambda others: len(others) == 1)

            # A watcher that goes away and comes back is told again.
            watcher_process.terminate()
            watcher_process.wait()
            again = self.session.start_status_notifier_watcher()
            self.assertEqual(again.wait_for_item().bus_name, item.bus_name)

            # "Quit" writes the state of every window, visibility included, and exits with 0.
            item.activate()
            wait_for("the window hidden", app.windows, until=lambda windows: window not in windows)
            item.click_menu_entry("Quit")
            self.assertEqual(app.process.wait(timeout=30), 0)
        state_file = os.path.join(self.session.env["XDG_DATA_HOME"], BUS_NAME, ".window-state.json")
        with open(state_file) as f:
            self.assertIs(json.load(f)["selo"]["visible"], False)

    def test_group_calls_of_any_size_or_shape_are_bounded_and_the_program_answers(self):
        watcher = self.session.start_status_notifier_watcher()
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            item = watcher.wait_for_item()
            menu = "com.canonical.dbusmenu"
            many = ", ".join(["1"] * 1000)
            clicks = ", ".join(["(1, 'clicked', <0>, uint32 0)"] * 1000)
            for method, arguments, error in (
                    (f"{menu}.AboutToShowGroup", f"([{many}],)", "LimitsExceeded"),
                    (f"{menu}.GetGroupProperties", f"([{many}], @as [])", "LimitsExceeded"),
                    (f"{menu}.EventGroup", f"([{clicks}],)", "LimitsExceeded"),
                    (f"{menu}.AboutToShowGroup", "(['1'],)", "InvalidArgs"),
                    (f"{menu}.EventGroup", "([(1, 'clicked', 0, 0)],)", "InvalidArgs")):
                with self.subTest(method=method, error=error):
                    self.assertIn(error, call_fails(self.session, item.bus_name, "/MenuBar", method, arguments))
            # A call longer than the tray ever reads (120 KB) costs its caller an error and the tray
            # its connection; the tray comes back on a new one, under the same name, and serves its
            # menu.
            too_long = ", ".join(["1"] * 30000)
            self.assertIn("NoReply", call_fails(self.session, item.bus_name, "/MenuBar", f"{menu}.AboutToShowGroup",
                                                f"([{too_long}],)"))
            events = lambda: [entry["event"] for entry in watcher.recording.entries()]
            wait_for("the tray registered again", events,
                     until=lambda seen: seen == ["registered", "unregistered", "registered"])
            self.assertEqual(watcher.wait_for_item().bus_name, item.bus_name)
            self.assertEqual([entry["properties"]["label"] for entry in item.menu_entries()],
                             ["New Window", "Hide", "Show", "Quit"])
            # From another connection, a flood of clicks on "New Window" is followed at a person's
            # pace at most (one choice per 250 ms), not once per call.
            flood = subprocess.run(["/usr/bin/python3", os.path.join(self.session.harness, "bus_flood.py"),
                                    item.bus_name, "/MenuBar", menu, "Event", "(1, 'clicked', <0>, uint32 0)",
                                    "2000"], env=self.session.env, capture_output=True, text=True, timeout=120)
            self.assertEqual(flood.returncode, 0, flood.stderr)
            most = 2 + int(float(flood.stdout) / 0.25)
            app.wait_for_window(count=2)
            keeps_holding(f"at most {most} new windows", app.windows, 2,
                          lambda windows: 1 <= len(windows) - 1 <= most)
            # A host's group of the whole menu is answered.
            self.assertEqual(bus.call(self.session, item.bus_name, "/MenuBar", f"{menu}.AboutToShowGroup",
                                      "([0, 1, 2, 3, 4],)"), [[], []])
            self.assertIn(window, app.windows())
            app.running()

    def test_without_a_watcher_at_start_the_icon_registers_when_one_appears(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            wait_for("the report that no tray took the icon", app.stderr,
                     until=lambda text: "No tray on this desktop took the icon\n" in text)
            # A real tray host this time: xfce4-panel's status tray, and its left click.
            self.session.start_xfce_panel()
            item = wait_for_host_item(self.session)
            item.activate()
            wait_for("the window hidden", app.windows, until=lambda windows: not windows)
            item.activate()
            wait_for("the window shown", app.windows, until=lambda windows: windows == [window])
            self.assertEqual(app.stderr().count("No tray on this desktop"), 1)

    def test_started_in_the_tray_without_a_tray_the_window_is_shown_and_that_is_said_once(self):
        with App(self.session, program("menus-tray-start")) as app:
            app.wait_for_window(timeout=60)
            self.assertEqual(app.stderr().count(
                "No tray on this desktop took the icon; the window is shown instead\n"), 1)
            app.running()

    def test_started_in_the_tray_with_a_tray_the_window_stays_hidden(self):
        watcher = self.session.start_status_notifier_watcher()
        with App(self.session, program("menus-tray-start")) as app:
            watcher.wait_for_item()
            keeps_holding("no window shown", lambda: app.running() and app.windows(), 8,
                          lambda windows: windows == [])
            self.assertNotIn("No tray", app.stderr())

    def test_with_the_tray_off_nothing_registers(self):
        watcher = self.session.start_status_notifier_watcher()
        with App(self.session, program("menus-single")) as app:
            app.wait_for_window()
            self.page.wait_ready()
            keeps_holding("no tray item", watcher.items, 2, lambda items: items == [])
            names = bus.call(self.session, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus.ListNames")[0]
            self.assertFalse([name for name in names if "StatusNotifierItem" in name], names)

    def test_the_tray_image_falls_back_to_the_window_icon_when_the_file_is_unusable(self):
        red = [0xFF, 0xFF, 0x00, 0x00]
        cases = [
            ("a red image", png(32, 32, (255, 0, 0)), True),
            ("no file", None, False),
            ("not an image", b"this is not an image", False),
            ("an 8000 x 8000 image", png(8000, 8000, (255, 0, 0)), False),
        ]
        watcher = self.session.start_status_notifier_watcher()
        for name, content, is_red in cases:
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.session.home)
                if content is not None:
                    with open(os.path.join(folder, "tray.png"), "wb") as f:
                        f.write(content)
                with LaunchedIn(self.session, program("menus"), folder) as app:
                    app.wait_for_window()
                    mine = lambda: [i for i in watcher.items() if f"-{app.process.pid}-" in i.bus_name]
                    item = wait_for("this run's tray item", mine)[0]
                    [(width, height, pixels)] = item.properties()["IconPixmap"]
                    self.assertEqual((width, height), (64, 64))
                    first_pixel = list(pixels[:4])
                    self.assertEqual(first_pixel == red, is_red, first_pixel)


class ShortcutTest(unittest.TestCase):
    def setUp(self):
        self.session = self.enterContext(Session())
        self.site = self.enterContext(FixtureSite())
        self.page = serve_page(self.site)

    def test_the_shortcut_toggles_the_main_window_once_per_press(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            time.sleep(PAST_DEBOUNCE)

            # A quick tap hides the window; another shows it and gives it the focus.
            send_keys(self.session, "ctrl+shift+k")
            wait_for("the window hidden", app.windows, until=lambda windows: not windows)
            time.sleep(PAST_DEBOUNCE)
            send_keys(self.session, "ctrl+shift+k")
            wait_for("the window shown", app.windows, until=lambda windows: windows == [window])
            wait_for("the window focused", lambda: self.session.run("xdotool", "getactivewindow").stdout.strip(),
                     until=lambda active: active == str(window))

            # Held for 2 s, well past X's auto-repeat delay (660 ms), so that the key repeats many
            # times: one toggle, none for the repeats or at the release.
            time.sleep(PAST_DEBOUNCE)
            states = WindowStates(self.session, window)
            hold_keys(self.session, "ctrl+shift+k", 2)
            wait_for("the window hidden", app.windows, until=lambda windows: not windows)
            keeps_holding("the window hidden after a long press", app.windows, 1, lambda windows: windows == [])
            self.assertEqual(states.shown_count(), 0, states.changes)

            # Two taps 400 ms apart: shown, then hidden again.
            time.sleep(PAST_DEBOUNCE)
            send_keys(self.session, "ctrl+shift+k")
            time.sleep(0.4)
            send_keys(self.session, "ctrl+shift+k")
            keeps_holding("the window shown once, then hidden", lambda: (states.shown_count(), app.windows()), 1,
                          lambda seen: seen[0] <= 1)
            states.stop()
            self.assertEqual(states.shown_count(), 1, states.changes)
            self.assertEqual(app.windows(), [])

    def test_the_shortcut_reaches_the_program_while_another_program_has_the_focus(self):
        with App(self.session, program("menus")) as app:
            window = app.wait_for_window()[0]
            open_other_window(self.session)
            time.sleep(PAST_DEBOUNCE)
            send_keys(self.session, "ctrl+shift+k")
            wait_for("the window hidden", app.windows, until=lambda windows: window not in windows)
            time.sleep(PAST_DEBOUNCE)
            send_keys(self.session, "ctrl+shift+k")
            wait_for("the window shown", app.windows, until=lambda windows: window in windows)

    def test_a_combination_taken_by_another_program_is_reported_and_the_program_runs(self):
        grab = subprocess.Popen(["/usr/bin/python3", "-c", _GRAB], env=self.session.env,
                                stdout=subprocess.PIPE, text=True)
        self.session.processes.append(grab)
        self.assertEqual(grab.stdout.readline().strip(), "ready")
        with App(self.session, program("menus")) as app:
            app.wait_for_window()
            wait_for("the report on standard error", app.stderr,
                     until=lambda text: "Failed to set global shortcut: " in text)
            self.assertIn("Failed to set global shortcut: Ctrl+Shift+K is already taken by another program\n",
                          app.stderr())
            app.running()

    def test_a_shortcut_that_does_not_parse_stops_the_program_with_the_parse_error(self):
        with App(self.session, program("badshortcut")) as app:
            self.assertNotEqual(app.process.wait(timeout=30), 0)
            self.assertIn('Unexpected error: Invalid accelerator "Ctrl++": empty part', app.stderr())


if __name__ == "__main__":
    unittest.main()
