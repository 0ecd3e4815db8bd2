"""Full and read-only disks under the running program: a Downloads folder that is a small tmpfs or a
read-only one, and an application data folder where the window-state file cannot be written at exit.
The tests run in a mount namespace of their own (scripts/isolated), so they mount over folders of the
session's home."""
import contextlib
import json
import os
import subprocess
import unittest

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import HTTP, HTTPS, FixtureSite
from harness.session import Session
from harness.wait import wait_for

FAILURE_TOAST = "Download failed, please check your network connection~"
SUCCESS_TOAST = "Download successful, saved to download directory~"
FULL = "No space left on device"
READ_ONLY = "Read-only file system"
# Larger than the 64 KiB Downloads folder of the full case.
BIG = bytes(range(256)) * 1024
SMALL = bytes(range(256)) * 4


@contextlib.contextmanager
def tmpfs_over(folder, options):
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder], check=True)
    try:
        yield
    finally:
        # Lazily: the web view's helper processes may hold files there a moment after the program ends.
        subprocess.run(["umount", "--lazy", folder], check=True)


def fill(folder):
    """Writes a file into `folder` until the file system has no room left."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as filler:
        try:
            while True:
                filler.write(b"\0" * 4096)
        except OSError as error:
            if error.errno != 28:  # ENOSPC
                raise


class DiskFaultsTest(unittest.TestCase):

    def test_a_download_into_a_full_or_read_only_folder_is_refused_cleanly_and_the_program_goes_on(self):
        session = self.enterContext(Session())
        site = self.enterContext(FixtureSite())
        for name, body in (("/big.bin", BIG), ("/small.bin", SMALL)):
            site.routes[name] = lambda handler, body=body: handler.send_body(200, body, "application/octet-stream")
        page = PageDriver(site)
        app = self.enterContext(App(session, program("pagescripts")))
        app.wait_for_window()
        page.wait_ready(href_contains=f"{HTTPS}/ps_page.html")

        by_url = lambda name: ("download_file", {"params": {"url": f"{HTTP}{name}", "filename": "file.bin"}})
        by_bytes = ("download_file_by_binary", {"params": {"filename": "file.bin", "binary": list(BIG)}})
        cases = [
            # what Downloads is, the call, the rejection
            ("a full 64 KiB tmpfs, by URL", "size=64k", by_url("/big.bin"), f"Failed to write chunk: {FULL}"),
            ("a full 64 KiB tmpfs, the page's bytes", "size=64k", by_bytes, FULL),
            ("a read-only folder, by URL", "ro", by_url("/small.bin"), f"Failed to create file: {READ_ONLY}"),
            ("a read-only folder, the page's bytes", "ro", by_bytes, READ_ONLY),
        ]
        for label, options, (command, args), rejection in cases:
            with self.subTest(label), tmpfs_over(session.downloads, options):
                outcome = page.run(f"""
                    seen.toasts.length = 0;
                    try {{
                      return {{ ok: true, value: await window.__SHELL__.invoke({json.dumps(command)}, {json.dumps(args)}) }};
                    }} catch (error) {{
                      return {{ ok: false, value: String(error) }};
                    }}
                """, timeout=60)
                self.assertEqual(outcome, {"ok": False, "value": rejection})
                page.wait_until(f"seen.toasts.includes({json.dumps(FAILURE_TOAST)})")
                self.assertEqual(os.listdir(session.downloads), [], "something was left in Downloads")

                # Still answering; and where there is room for it, a small file of the same name is
                # saved under that name: nothing of the failed one holds it or its space.
                self.assertEqual(page.run("return await window.__SHELL__.invoke('path:basename', {path: '/a/b'});"), "b")
                if options != "ro":
                    self.assertIsNone(page.run(f"""
                        return await window.__SHELL__.invoke('download_file', {json.dumps(by_url('/small.bin')[1])});
                    """, timeout=60))
                    page.wait_until(f"seen.toasts.includes({json.dumps(SUCCESS_TOAST)})")
                    with open(os.path.join(session.downloads, "file.bin"), "rb") as saved:
                        self.assertEqual(saved.read(), SMALL)
                    self.assertEqual(os.listdir(session.downloads), ["file.bin"])
        self.assertIsNone(app.process.poll(), "the program ended")

    def test_a_window_state_file_that_cannot_be_replaced_at_exit_is_kept_as_it_was(self):
        old = {"selo": {"width": 700, "height": 500, "x": 40, "y": 30, "prev_x": 40, "prev_y": 30,
                        "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}
        old_text = json.dumps(old, indent=2)
        for label, options in (("a read-only data folder", "ro"), ("a full data folder", "full")):
            with self.subTest(label), Session() as session, FixtureSite() as site:
                page = PageDriver(site)
                data = os.path.join(session.env["XDG_DATA_HOME"], "com.selo.e2e-closing")
                os.makedirs(data)
                # The folder is a tmpfs holding the old file, then made read-only or filled up.
                with tmpfs_over(data, "size=16k"):
                    state_file = os.path.join(data, ".window-state.json")
                    with open(state_file, "w") as f:
                        f.write(old_text)
                    if options == "ro":
                        subprocess.run(["mount", "-o", "remount,ro", data], check=True)
                    else:
                        fill(data)

                    with App(session, program("closing")) as app:
                        window = app.wait_for_window()[0]
                        # The old state was read; the window is then given a size of its own.
                        self.assertEqual(app.geometry(window)["width"], 700)
                        page.wait_ready(href_contains="basic.html")
                        self.assertEqual(page.run("return await window.__SHELL__.invoke('path:basename', {path: '/a/b'});"), "b")
                        session.run("xdotool", "windowsize", str(window), "800", "600")
                        wait_for("the new width", lambda: app.geometry(window)["width"], lambda width: width == 800)
                        session.run("xdotool", "windowactivate", "--sync", str(window))
                        session.run("xdotool", "key", "alt+F4")
                        self.assertEqual(app.process.wait(timeout=30), 0, app.stderr())

                    with open(state_file) as f:
                        self.assertEqual(f.read(), old_text)
                    # The web view keeps its own data in the folder too; of ours only the old file is there.
                    ours = [name for name in os.listdir(data) if name.startswith(".window-state")]
                    self.assertEqual(ours, [".window-state.json"])


if __name__ == "__main__":
    unittest.main()
