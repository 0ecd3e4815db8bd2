"""The application menu (exported on the session bus, driven over D-Bus and by keys), the tray icon
(a StatusNotifierItem driven through a stand-in watcher) and the activation shortcut (real key
presses through XTEST)."""
import json
import os
import subprocess
import tempfile
import threading
import time
import unittest
import zlib
import struct

from harness.app import App, BIN
from harness.desktop import press_keys, net_wm_state
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session

PORT = 18660
PAGE = f"https://127.0.0.1:{PORT}/menus.html"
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
        else:
            out.append([item.get("label", ""), item.get("action", ""), item.get("accel", "")])
    return out

print(json.dumps([{"title": i["label"], "items": flatten(i[":submenu"])} for i in menus[(0, 0)]]))
"""

# A stand-in org.kde.StatusNotifierWatcher: writes each registration to the file named by the
# first argument, one line each.
_WATCHER = r"""
import sys
from gi.repository import Gio, GLib
XML = '''<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>'''
def on_call(connection, sender, path, interface, method, params, invocation):
    if method == "RegisterStatusNotifierItem":
        with open(sys.argv[1], "a") as log:
            log.write(params.unpack()[0] + "\n")
    invocation.return_value(None)
def on_bus(connection, name):
    connection.register_object("/StatusNotifierWatcher", Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0],
                               on_call, None, None)
def on_name(connection, name):
    print("ready", flush=True)
Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                 on_bus, on_name, None)
GLib.MainLoop().run()
"""

# Clipboard from outside the program: "get" prints the text, "set TEXT" owns it until killed.
_CLIPBOARD = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, Gdk, GLib
Gtk.init([])
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
if sys.argv[1] == "get":
    text = clipboard.wait_for_text()
    print(text or "", end="")
else:
    clipboard.set_text(sys.argv[2], -1)
    clipboard.store()
    print("ready", flush=True)
    Gtk.main()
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


def eventually(predicate, timeout=15, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return None


def py(session, script, *args, **kwargs):
    return subprocess.run(["/usr/bin/python3", "-c", script, *args], env=session.env,
                          capture_output=True, text=True, timeout=30, **kwargs)


def background(session, script, *args):
    """Starts a helper script that prints "ready" once it is in place; it ends with the session."""
    process = subprocess.Popen(["/usr/bin/python3", "-c", script, *args], env=session.env,
                               stdout=subprocess.PIPE, text=True)
    session.processes.append(process)
    if process.stdout.readline().strip() != "ready":
        raise AssertionError("the helper did not start")
    return process


def gdbus(session, dest, path, method, *args):
    return session.run("gdbus", "call", "--session", "--dest", dest, "--object-path", path,
                       "--method", method, "--", *args, timeout=20)


def activate(session, action):
    result = gdbus(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Activate", action, "[]", "{}")
    if result.returncode != 0:
        raise AssertionError(f"activating {action} failed: {result.stderr}")


def keys_anywhere(session, *steps):
    """Sends key events through XTEST to whatever has the keyboard, without activating a window."""
    result = session.run("xdotool", *steps, timeout=20)
    if result.returncode != 0:
        raise AssertionError(result.stderr)


def tap_shortcut(session):
    keys_anywhere(session, "keydown", "ctrl", "keydown", "shift", "keydown", "k",
                  "keyup", "k", "keyup", "shift", "keyup", "ctrl")


class LaunchedIn(App):
    """The program started in a working folder of the test's choosing."""

    def __init__(self, session, name, cwd):
        self.session = session
        self.binary = os.path.join(BIN, f"selo-e2e-{name}")
        self.stderr_path = os.path.join(session.home, f"{name}-stderr.log")
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen([self.binary], env=session.env, cwd=cwd,
                                            stdout=subprocess.DEVNULL, stderr=stderr)


class WindowStates:
    """Follows a window's WM_STATE (Normal, Iconic, or none when it is withdrawn) as it changes."""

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
    {"title": "Selo", "items": [["Selo", "app.about", ""], "---", ["Quit", "app.quit", "<Primary>q"]]},
    {"title": "File", "items": [
        ["New Window", "app.new_window", "<Primary>n"], "---",
        ["Close Window", "app.close-window", "<Primary>w"], "---",
        ["Clear Cache & Restart", "app.clear_cache_restart", "<Primary><Shift>BackSpace"]]},
    {"title": "Edit", "items": [
        ["Undo", "app.undo", "<Primary>z"], ["Redo", "app.redo", "<Primary><Shift>z"], "---",
        ["Cut", "app.cut", "<Primary>x"], ["Copy", "app.copy", "<Primary>c"],
        ["Paste", "app.paste", "<Primary>v"],
        ["Paste and Match Style", "app.paste_and_match_style", "<Primary><Shift><Alt>v"],
        ["Select All", "app.select-all", "<Primary>a"], "---",
        ["Copy URL", "app.copy_url", "<Primary>l"]]},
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
    {"title": "Help", "items": [["Built with Selo V3.11.2", "app.selo_github_link", ""]]},
]


class MenuTest(unittest.TestCase):
    def read_menu(self, session, dest, path):
        result = py(session, _READ_MENU, dest, path)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def test_the_published_menu_has_the_seven_submenus_with_their_texts_and_accelerators(self):
        with Session() as session, FixtureSite(https_port=PORT) as site, App(session, "menus") as app:
            serve_page(site)
            app.wait_for_window()
            menu = eventually(lambda: py(session, _READ_MENU, BUS_NAME, OBJECT_PATH).returncode == 0)
            self.assertTrue(menu, "no menu on the session bus")
            self.assertEqual(self.read_menu(session, BUS_NAME, OBJECT_PATH), EXPECTED_MENU)
            described = gdbus(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Describe", "toggle_devtools")
            self.assertTrue(described.stdout.startswith("((false,"), described.stdout)

    def test_with_one_window_there_is_no_new_window_item_and_ctrl_n_does_nothing(self):
        with Session() as session, FixtureSite(https_port=18661) as site, App(session, "menus-single") as app:
            page = serve_page(site)
            window = app.wait_for_window()[0]
            page.wait_ready()
            path = "/com/selo/e2e_menus_single"
            eventually(lambda: py(session, _READ_MENU, "com.selo.e2e-menus-single", path).returncode == 0)
            menu = self.read_menu(session, "com.selo.e2e-menus-single", path)
            self.assertEqual(menu[1]["items"], EXPECTED_MENU[1]["items"][2:])
            press_keys(session, window, "ctrl+n")
            page.wait_until("seen.keyups.includes('Control')")
            time.sleep(1)
            self.assertEqual(app.windows(), [window])

    def test_menu_actions_by_keys_and_over_the_bus_act_once_on_the_main_window(self):
        with Session() as session, FixtureSite(https_port=PORT) as site, App(session, "menus") as app:
            page = serve_page(site)
            window = app.wait_for_window()[0]
            page.wait_ready()
            eventually(lambda: py(session, _READ_MENU, BUS_NAME, OBJECT_PATH).returncode == 0)
            zoom = "return localStorage.getItem('htmlZoom');"

            # One keystroke, one step: the accelerator acts on the press and the page's own
            # listener does not act again on the release.
            page.run("seen.keyups.length = 0;")
            press_keys(session, window, "ctrl+equal")
            page.wait_until("seen.keyups.includes('Control')")
            self.assertEqual(page.run(zoom), "110%")
            self.assertNotIn("=", page.run("return seen.keyups;"))
            activate(session, "zoom_in")
            self.assertEqual(page.wait_until("localStorage.getItem('htmlZoom') === '120%' && 'yes'"), "yes")
            press_keys(session, window, "ctrl+minus")
            self.assertEqual(page.wait_until("localStorage.getItem('htmlZoom') === '110%' && 'yes'"), "yes")
            press_keys(session, window, "ctrl+0")
            self.assertEqual(page.wait_until("localStorage.getItem('htmlZoom') === '100%' && 'yes'"), "yes")

            # Navigation.
            page.navigate(PAGE + "?second")
            press_keys(session, window, "ctrl+bracketleft")
            self.assertEqual(page.wait_ready()["href"], PAGE)
            activate(session, "go_forward")
            self.assertEqual(page.wait_ready()["href"], PAGE + "?second")
            activate(session, "go_home")
            self.assertEqual(page.wait_ready()["href"], PAGE)
            page.navigate(PAGE + "?main")
            main_load = page.load
            press_keys(session, window, "ctrl+r")
            self.assertEqual(page.wait_ready()["href"], PAGE + "?main")
            main_load = page.load

            # Copy URL puts the address on the desktop's clipboard; paste inserts plain text.
            press_keys(session, window, "ctrl+l")
            self.assertEqual(eventually(lambda: py(session, _CLIPBOARD, "get").stdout == PAGE + "?main"), True)
            background(session, _CLIPBOARD, "set", "pasted from outside")
            page.run("const e = document.getElementById('editor'); e.value = 'x'; e.focus(); e.setSelectionRange(1, 1);")
            activate(session, "paste_and_match_style")
            self.assertEqual(page.wait_until("editor.value !== 'x' && editor.value"), "xpasted from outside")

            # Always on top, twice: back where it started.
            activate(session, "always_on_top")
            self.assertTrue(eventually(lambda: "_NET_WM_STATE_ABOVE" in net_wm_state(session, window)))
            activate(session, "always_on_top")
            self.assertTrue(eventually(lambda: "_NET_WM_STATE_ABOVE" not in net_wm_state(session, window)))

            # A secondary window with the focus: the menu still acts on the main window.
            press_keys(session, window, "ctrl+n")
            windows = app.wait_for_window(count=2)
            secondary = next(w for w in windows if w != window)
            page.wait_ready(href_contains="menus.html")
            page.load = main_load
            press_keys(session, secondary, "ctrl+r")
            self.assertEqual(page.wait_ready(href_contains="?main")["href"], PAGE + "?main")
            time.sleep(1)
            self.assertEqual(len(app.windows()), 2, "one keystroke opened more than one window")


class TrayTest(unittest.TestCase):
    def start_watcher(self, session):
        log = os.path.join(session.home, "watcher.log")
        return background(session, _WATCHER, log), log

    def registered(self, log):
        if not os.path.exists(log):
            return []
        with open(log) as f:
            return f.read().split()

    def pixmap(self, session, item):
        out = gdbus(session, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                    "org.kde.StatusNotifierItem", "IconPixmap").stdout
        return out

    def test_the_tray_registers_toggles_and_serves_its_menu(self):
        with Session() as session, FixtureSite(https_port=PORT) as site:
            serve_page(site)
            watcher, log = self.start_watcher(session)
            with App(session, "menus") as app:
                window = app.wait_for_window()[0]
                item = eventually(lambda: self.registered(log))
                self.assertTrue(item, "the tray icon never registered")
                item = item[0]
                self.assertTrue(item.startswith("org.kde.StatusNotifierItem-"), item)

                get = lambda name: gdbus(session, item, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                                         "org.kde.StatusNotifierItem", name).stdout.strip()
                self.assertEqual(get("Title"), "(<''>,)")
                self.assertEqual(get("ToolTip"), "(<('', @a(iiay) [], '', '')>,)")
                self.assertEqual(get("Menu"), "(<objectpath '/MenuBar'>,)")

                layout = gdbus(session, item, "/MenuBar", "com.canonical.dbusmenu.GetLayout", "0", "-1", "[]")
                self.assertEqual(layout.returncode, 0, layout.stderr)
                labels = [part.split("'")[1] for part in layout.stdout.split("'label': <")[1:]]
                self.assertEqual(labels, ["New Window", "Hide", "Show", "Quit"])

                # Malformed calls are answered with errors; the program runs on.
                for args in (("com.canonical.dbusmenu.Event", "99", "clicked", "<0>", "0"),
                             ("com.canonical.dbusmenu.GetLayout", "'text'", "-1", "[]"),
                             ("com.canonical.dbusmenu.GetProperty", "1", "no-such-property"),
                             ("com.canonical.dbusmenu.AboutToShow", "-5")):
                    answer = gdbus(session, item, "/MenuBar", *args)
                    self.assertNotEqual(answer.returncode, 0, args)
                    self.assertIn("Error", answer.stderr, args)
                self.assertIsNone(app.process.poll())

                # Left click: hide, then show and focus.
                gdbus(session, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "0", "0")
                self.assertTrue(eventually(lambda: not app.windows()), "Activate did not hide the window")
                gdbus(session, item, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "0", "0")
                self.assertTrue(eventually(lambda: app.windows() == [window]), "Activate did not show it")

                # "New Window" opens exactly one window.
                gdbus(session, item, "/MenuBar", "com.canonical.dbusmenu.Event", "1", "clicked", "<0>", "0")
                app.wait_for_window(count=2)
                time.sleep(1)
                self.assertEqual(len(app.windows()), 2)

                # A watcher that goes away and comes back is told again.
                watcher.terminate()
                watcher.wait()
                os.remove(log)
                self.start_watcher(session)
                self.assertEqual(eventually(lambda: self.registered(log)), [item])

                # "Quit" writes the state of every window, visibility included, and exits with 0.
                gdbus(session, item, "/MenuBar", "com.canonical.dbusmenu.Event", "4", "clicked", "<0>", "0")
                self.assertEqual(app.process.wait(timeout=30), 0)
            state_file = os.path.join(session.env["XDG_DATA_HOME"], BUS_NAME, ".window-state.json")
            with open(state_file) as f:
                saved = json.load(f)
            self.assertIs(saved["selo"]["visible"], True)

    def test_without_a_watcher_at_start_the_icon_registers_when_one_appears(self):
        with Session() as session, FixtureSite(https_port=PORT) as site, App(session, "menus") as app:
            serve_page(site)
            app.wait_for_window()
            time.sleep(1)
            _, log = self.start_watcher(session)
            self.assertTrue(eventually(lambda: self.registered(log)), "never registered")

    def test_with_the_tray_off_nothing_registers(self):
        with Session() as session, FixtureSite(https_port=18661) as site:
            serve_page(site)
            _, log = self.start_watcher(session)
            with App(session, "menus-single") as app:
                app.wait_for_window()
                time.sleep(2)
                self.assertEqual(self.registered(log), [])
                names = session.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                    "--object-path", "/org/freedesktop/DBus",
                                    "--method", "org.freedesktop.DBus.ListNames").stdout
                self.assertNotIn("StatusNotifierItem", names)

    def test_the_tray_image_falls_back_to_the_window_icon_when_the_file_is_unusable(self):
        red = [0xFF, 0xFF, 0x00, 0x00]
        cases = [
            ("a red image", png(32, 32, (255, 0, 0)), True),
            ("no file", None, False),
            ("not an image", b"this is not an image", False),
            ("an 8000 x 8000 image", png(8000, 8000, (255, 0, 0)), False),
        ]
        for name, content, is_red in cases:
            with self.subTest(name), Session() as session, FixtureSite(https_port=PORT) as site:
                serve_page(site)
                _, log = self.start_watcher(session)
                folder = tempfile.mkdtemp(dir=session.home)
                if content is not None:
                    with open(os.path.join(folder, "tray.png"), "wb") as f:
                        f.write(content)
                with LaunchedIn(session, "menus", folder) as app:
                    app.wait_for_window()
                    item = eventually(lambda: self.registered(log))[0]
                    pixmap = self.pixmap(session, item)
                    self.assertIn("64, 64, [byte", pixmap)
                    first_pixel = [int(b, 16) for b in pixmap.split("[byte ")[1].split(",")[:4]]
                    self.assertEqual(first_pixel == red, is_red, first_pixel)


class ShortcutTest(unittest.TestCase):
    def test_the_shortcut_toggles_the_main_window_once_per_press(self):
        with Session() as session, FixtureSite(https_port=PORT) as site, App(session, "menus") as app:
            serve_page(site)
            window = app.wait_for_window()[0]
            time.sleep(0.5)

            # A quick tap: hidden; another: shown and focused.
            tap_shortcut(session)
            self.assertTrue(eventually(lambda: not app.windows()), "the tap did not hide the window")
            time.sleep(0.5)
            tap_shortcut(session)
            self.assertTrue(eventually(lambda: app.windows() == [window]))
            self.assertTrue(eventually(lambda: session.run("xdotool", "getactivewindow").stdout.strip() == str(window)))

            # Held for 600 ms: one toggle, none at the release.
            time.sleep(0.5)
            states = WindowStates(session, window)
            keys_anywhere(session, "keydown", "ctrl", "keydown", "shift", "keydown", "k", "sleep", "0.6",
                          "keyup", "k", "keyup", "shift", "keyup", "ctrl")
            self.assertTrue(eventually(lambda: not app.windows()))
            time.sleep(1)
            self.assertEqual(app.windows(), [])
            self.assertEqual(states.shown_count(), 0, states.changes)

            # Two taps 400 ms apart: shown, then hidden again.
            time.sleep(0.5)
            tap_shortcut(session)
            time.sleep(0.4)
            tap_shortcut(session)
            time.sleep(1)
            states.stop()
            self.assertEqual(states.shown_count(), 1, states.changes)
            self.assertEqual(app.windows(), [])

            # Another window has the focus: the shortcut still reaches the application.
            tap_shortcut(session)
            self.assertTrue(eventually(lambda: app.windows() == [window]))
            activate(session, "new_window")
            app.wait_for_window(count=2)
            time.sleep(0.5)
            tap_shortcut(session)
            self.assertTrue(eventually(lambda: window not in app.windows()), "the main window stayed")

    def test_a_combination_taken_by_another_program_is_reported_and_the_program_runs(self):
        with Session() as session, FixtureSite(https_port=PORT) as site:
            serve_page(site)
            background(session, _GRAB)
            with App(session, "menus") as app:
                app.wait_for_window()
                self.assertTrue(eventually(lambda: "Failed to set global shortcut: " in app.stderr()))
                self.assertIn("Failed to set global shortcut: Ctrl+Shift+K is already taken by another program",
                              app.stderr())
                self.assertIsNone(app.process.poll())

    def test_a_shortcut_that_does_not_parse_stops_the_program_with_the_parse_error(self):
        with Session() as session, App(session, "badshortcut") as app:
            self.assertNotEqual(app.process.wait(timeout=30), 0)
            self.assertIn('Unexpected error: Invalid accelerator "Ctrl++": empty part', app.stderr())


if __name__ == "__main__":
    unittest.main()
