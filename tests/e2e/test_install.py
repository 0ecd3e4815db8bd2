"""The installed program: `cmake --install` into a prefix, the Debian package, the desktop files
and the checks desktops run on them, and the installed program's windows under a test session.

Runs the shipped configuration, whose start page is a remote site: CTest starts this module in a
private network (scripts/isolated), so the page simply fails to load and nothing leaves the machine.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib

from harness.app import App, program
from harness.server import FixtureSite
from harness.session import Session

BUILD = os.environ.get("SELO_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
IDENTIFIER = "com.selo.qv58013"
EXECUTABLE = "selo-Harlune"
PACKAGE = "harlune"
VERSION = "1.0.0"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512]
RECORD = "share/harlune/install-record.txt"
SHIPPED = sorted(
    [f"bin/{EXECUTABLE}",
     f"share/applications/{IDENTIFIER}.desktop",
     f"share/metainfo/{IDENTIFIER}.metainfo.xml",
     f"share/dbus-1/services/{IDENTIFIER}.service"]
    + [f"share/icons/hicolor/{n}x{n}/apps/{IDENTIFIER}.png" for n in ICON_SIZES])


def run(*args, **kwargs):
    result = subprocess.run(list(args), capture_output=True, text=True, timeout=300, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result


def install(prefix):
    return run("cmake", "--install", BUILD, "--prefix", prefix)


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, name), root) for name in names]
    return sorted(found)


def key_file(path):
    keys = GLib.KeyFile()
    keys.load_from_file(path, GLib.KeyFileFlags.NONE)
    return keys


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def eventually(predicate, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def visible_windows(session, pid):
    out = session.run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).stdout
    return [int(w) for w in out.split()]


def wm_class(session, window):
    """(res_name, res_class) of an X window."""
    out = session.run("xprop", "-id", str(window), "WM_CLASS").stdout
    return tuple(re.findall(r'"([^"]*)"', out))


def activate(session):
    """What a launcher does for a DBusActivatable entry: Activate on the name the entry is named after."""
    path = "/" + IDENTIFIER.replace(".", "/").replace("-", "_")
    return session.run("gdbus", "call", "--session", "--dest", IDENTIFIER, "--object-path", path,
                       "--method", "org.freedesktop.Application.Activate", "{}", timeout=60)


def close_with_button(session, window):
    # openbox closes the focused window on Alt+F4 the way its close button does.
    session.run("xdotool", "windowactivate", "--sync", str(window))
    session.run("xdotool", "key", "alt+F4")


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="selo-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        install(cls.prefix)
        # Packaging from the test build keeps this quick: the package is stripped, and only the
        # computed dependencies (sanitizer runtimes besides the GTK and WebKit ones) differ from a
        # release build's.
        run("cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
            "-B", os.path.join(cls.scratch, "deb"))
        cls.deb = os.path.join(cls.scratch, "deb", f"{PACKAGE}_{VERSION}_{cls.architecture()}.deb")
        cls.entry = os.path.join(cls.prefix, "share", "applications", f"{IDENTIFIER}.desktop")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    @staticmethod
    def architecture():
        return run("dpkg", "--print-architecture").stdout.strip()

    def test_the_install_holds_the_program_its_desktop_files_and_icons(self):
        self.assertEqual(files_under(self.prefix), sorted(SHIPPED + [RECORD]))
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", EXECUTABLE), os.X_OK))
        for size in ICON_SIZES:
            icon = os.path.join(self.prefix, f"share/icons/hicolor/{size}x{size}/apps/{IDENTIFIER}.png")
            self.assertEqual(png_size(icon), (size, size))

        entry = key_file(self.entry)
        group = "Desktop Entry"
        self.assertEqual(entry.get_string(group, "Name"), "Harlune")
        self.assertEqual(entry.get_string(group, "Exec"), EXECUTABLE)
        self.assertEqual(entry.get_string(group, "Icon"), IDENTIFIER)
        self.assertEqual(entry.get_string(group, "StartupWMClass"), IDENTIFIER)
        self.assertTrue(entry.get_boolean(group, "StartupNotify"))
        self.assertTrue(entry.get_boolean(group, "DBusActivatable"))

        # The bus starts the program of the prefix it was installed into.
        service = key_file(os.path.join(self.prefix, "share", "dbus-1", "services", f"{IDENTIFIER}.service"))
        self.assertEqual(service.get_string("D-BUS Service", "Name"), IDENTIFIER)
        self.assertEqual(service.get_string("D-BUS Service", "Exec"),
                         os.path.join(self.prefix, "bin", EXECUTABLE))

    def test_the_desktop_entry_passes_desktop_file_validate(self):
        if shutil.which("desktop-file-validate") is None:
            self.skipTest("desktop-file-validate is missing (package desktop-file-utils; scripts/setup installs it)")
        result = subprocess.run(["desktop-file-validate", self.entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_the_metainfo_passes_appstreamcli_validate(self):
        if shutil.which("appstreamcli") is None:
            self.skipTest("appstreamcli is missing (package appstream; scripts/setup installs it)")
        metainfo = os.path.join(self.prefix, "share", "metainfo", f"{IDENTIFIER}.metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain", metainfo],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The summary line would name warnings and errors; info and pedantic notes are allowed.
        self.assertNotRegex(result.stdout, r"\b(warnings|errors): \d", result.stdout)

    def test_the_package_has_its_name_version_computed_dependencies_and_only_usr_files(self):
        fields = lambda *names: run("dpkg-deb", "-f", self.deb, *names).stdout
        self.assertEqual(fields("Package").strip(), PACKAGE)
        self.assertEqual(fields("Version").strip(), VERSION)
        self.assertEqual(fields("Architecture").strip(), self.architecture())
        self.assertRegex(fields("Maintainer").strip(), r"^[^<>]+ <[^@\s]+@[^>\s]+>$")
        description = fields("Description")
        self.assertTrue(description.splitlines()[0].strip())
        self.assertGreater(len(description.splitlines()), 1, "no long description")

        # dpkg-shlibdeps writes versioned names of the libraries' packages.
        depends = {d.split()[0]: d for d in (p.strip() for p in fields("Depends").split(","))}
        for package in ("libwebkit2gtk-4.1-0", "libjavascriptcoregtk-4.1-0", "libgtk-3-0", "libc6",
                        "libcurl4", "libbrotli1", "libdbus-1-3"):
            self.assertIn(package, depends)
        self.assertRegex(depends["libwebkit2gtk-4.1-0"], r"\(>= [^)]+\)")
        # Notifications go over D-Bus through GIO: no notification library is loaded at start-up.
        self.assertNotIn("libnotify4", depends)
        self.assertEqual(fields("Recommends").strip(), "iso-codes")

        listing = run("dpkg-deb", "-c", self.deb).stdout.splitlines()
        paths = [line.split()[-1] for line in listing]
        self.assertTrue(all(p == "./" or p.startswith("./usr/") for p in paths), paths)
        files = sorted(line.split()[-1][len("./usr/"):] for line in listing if line.startswith("-"))
        # The install record is for `cmake --install` only: dpkg keeps its own list.
        self.assertEqual(files, SHIPPED)

    def test_the_package_installs_into_a_throwaway_root(self):
        root = os.path.join(self.scratch, "root")
        admin = os.path.join(root, "var", "lib", "dpkg")
        # This machine's package database, so that the dependencies are found installed.
        shutil.copytree("/var/lib/dpkg", admin, symlinks=True)
        # Desktop and icon caches are the business of the system's own triggers, not of this root.
        result = run("dpkg", "--root", root, "--no-triggers", "--install", self.deb)
        self.assertNotIn("error", result.stderr.lower(), result.stderr)
        status = run("dpkg-query", "--admindir", admin, "-W", "-f", "${Status} ${Version}", PACKAGE).stdout
        self.assertEqual(status, f"install ok installed {VERSION}")

        program = os.path.join(root, "usr", "bin", EXECUTABLE)
        self.assertTrue(os.access(program, os.X_OK))
        sections = run("readelf", "--section-headers", "--wide", program).stdout
        self.assertNotIn(".symtab", sections, "the packaged program is not stripped")
        service = key_file(os.path.join(root, "usr/share/dbus-1/services", f"{IDENTIFIER}.service"))
        self.assertEqual(service.get_string("D-BUS Service", "Exec"), f"/usr/bin/{EXECUTABLE}")

    def test_an_install_over_an_older_one_leaves_no_stale_files(self):
        prefix = os.path.join(self.scratch, "upgraded")
        install(prefix)
        # Make it an older install: files it had that this one has not, and a different program.
        record = os.path.join(prefix, RECORD)
        stale = ["share/icons/hicolor/22x22/apps/com.selo.qv58013.png",
                 "share/applications/harlune.desktop",
                 "share/harlune/old-notes.txt"]
        foreign = ["share/applications/other-app.desktop",   # another package's, never recorded
                   "share/icons/hicolor/48x48/apps/other-app.png"]
        outside = os.path.join(self.scratch, "outside.txt")  # named by a damaged record line
        for relative in stale + foreign:
            os.makedirs(os.path.dirname(os.path.join(prefix, relative)), exist_ok=True)
            with open(os.path.join(prefix, relative), "w") as f:
                f.write("older\n")
        with open(outside, "w") as f:
            f.write("not ours\n")
        with open(record, "a") as f:
            f.write("\n".join(stale + ["../outside.txt", outside]) + "\n")
        program = os.path.join(prefix, "bin", EXECUTABLE)
        with open(program, "wb") as f:
            f.write(b"older program")
        later = time.time() + 3600
        os.utime(program, (later, later))

        output = install(prefix).stdout
        for relative in stale:
            self.assertFalse(os.path.exists(os.path.join(prefix, relative)), relative)
            self.assertIn(f"Removing stale: {os.path.join(prefix, relative)}", output)
        self.assertFalse(os.path.exists(os.path.join(prefix, "share/icons/hicolor/22x22")),
                         "an emptied folder was left")
        for relative in foreign:
            self.assertTrue(os.path.exists(os.path.join(prefix, relative)), relative)
        self.assertTrue(os.path.exists(outside))
        with open(program, "rb") as installed, open(os.path.join(BUILD, EXECUTABLE), "rb") as built:
            self.assertTrue(installed.read() == built.read(), "the older program was not replaced")
        self.assertEqual(files_under(prefix), sorted(SHIPPED + [RECORD] + foreign))
        with open(record) as f:
            self.assertEqual(sorted(f.read().split()), SHIPPED)

    def test_the_installed_program_carries_the_entry_class_and_comes_back_on_activation(self):
        startup_class = key_file(self.entry).get_string("Desktop Entry", "StartupWMClass")
        with Session() as session:
            log = open(os.path.join(session.home, "stderr.log"), "w")
            program = subprocess.Popen([os.path.join(self.prefix, "bin", EXECUTABLE)],
                                       env=session.env, stdout=subprocess.DEVNULL, stderr=log)
            try:
                window = eventually(lambda: visible_windows(session, program.pid) or program.poll() is not None)
                self.assertIsNone(program.poll(), "the program ended")
                self.assertTrue(window, "no window appeared")
                window = window[0]
                self.assertEqual(wm_class(session, window), (startup_class, startup_class))

                close_with_button(session, window)
                self.assertTrue(eventually(lambda: not visible_windows(session, program.pid)),
                                "the close button did not hide the window")
                result = activate(session)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(eventually(lambda: visible_windows(session, program.pid)), [window])
                self.assertTrue(eventually(lambda: session.run("xdotool", "getactivewindow").stdout.strip()
                                           == str(window)), "the window was not brought forward")
            finally:
                program.terminate()
                program.wait(timeout=30)
                log.close()

    def test_activating_the_entry_starts_the_program_of_a_per_user_install(self):
        with Session() as session:
            # ~/.local is the per-user prefix; the session bus looks for services in its share folder.
            install(os.path.join(session.home, ".local"))
            result = activate(session)
            self.assertEqual(result.returncode, 0, result.stderr)
            owner = session.run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                "--object-path", "/org/freedesktop/DBus",
                                "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", IDENTIFIER)
            pid = int(re.search(r"uint32 (\d+)", owner.stdout).group(1))
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    self.assertEqual(f.read().split(b"\0")[0].decode(),
                                     os.path.join(session.home, ".local", "bin", EXECUTABLE))
                windows = eventually(lambda: visible_windows(session, pid))
                self.assertTrue(windows, "no window appeared")
                self.assertEqual(wm_class(session, windows[0]), (IDENTIFIER, IDENTIFIER))
            finally:
                os.kill(pid, signal.SIGTERM)
                eventually(lambda: not os.path.exists(f"/proc/{pid}"), timeout=15)

    def test_secondary_windows_carry_the_class_of_the_main_one(self):
        # A test build with several windows: its class is its own identifier.
        with Session() as session, FixtureSite(), App(session, program("multiwindow")) as app:
            first = app.wait_for_window()[0]
            self.assertEqual(subprocess.run([app.binary], env=session.env, timeout=30).returncode, 0)
            windows = app.wait_for_window(count=2)
            self.assertIn(first, windows)
            classes = {wm_class(session, w) for w in windows}
            self.assertEqual(classes, {("com.selo.e2e-multiwindow", "com.selo.e2e-multiwindow")})


if __name__ == "__main__":
    unittest.main()
