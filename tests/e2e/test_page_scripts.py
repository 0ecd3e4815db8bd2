"""The page scripts in the real web view: toasts, the fullscreen bridge, zoom keys, paste as plain
text, and the hand-over of the page's downloads to the native side."""
import base64
import datetime
import json
import os
import re
import unittest

from harness.app import App, program
from harness.desktop import ask_window_manager, press_keys, wait_for_wm_state
from harness.page_driver import PageDriver
from harness.server import HTTP, HTTPS, FixtureSite
from harness.session import Session
from harness.wait import wait_for

PAGE = f"{HTTPS}/ps_page.html"
# Another origin: same host, other scheme and port.
OTHER_ORIGIN_PAGE = f"{HTTP}/ps_page.html"
# Files come from the plain-http port: the native client has a trust store of its own.
FILES = HTTP

TOAST_STYLE = ("max-width:60%;min-width: 80px;padding:0 12px;height: 32px;color: rgb(255, 255, 255);"
               "line-height: 32px;text-align: center;border-radius: 8px;position: fixed; bottom:24px;"
               "right: 28px;z-index: 999999;background: rgba(0, 0, 0,.8);font-size: 13px;")
FULLSCREEN = "_NET_WM_STATE_FULLSCREEN"
# A name made from the current UTC time, as in image-2025-03-01T08-05-09-123Z.png.
# Two such names made in the same millisecond are told apart by the number the native side adds.
STAMPED = r"image-(\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z)(?:-\d+)?\.%s"
START_TOAST = "Start downloading~"
SUCCESS_TOAST = "Download successful, saved to download directory~"
# A 1x1 PNG image.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")


def payload(path):
    """Distinct bytes for each served file, every byte value among them."""
    return bytes(range(256)) + path.encode() + bytes(range(255, -1, -1))


class PageScriptsTest(unittest.TestCase):
    def setUp(self):
        self.started = datetime.datetime.now(datetime.timezone.utc)
        self.session = self.enterContext(Session())
        self.site = self.enterContext(FixtureSite())
        self.page = PageDriver(self.site)
        self.app = self.enterContext(App(self.session, program("pagescripts")))
        self.window = self.app.wait_for_window()[0]
        self.page.wait_ready(href_contains=PAGE)

    # --- helpers -------------------------------------------------------------------------------

    def serve_files(self, *paths):
        for path in paths:
            body = payload(path)
            self.site.routes[path.split("?", 1)[0]] = (
                lambda handler, body=body: handler.send_body(200, body, "application/octet-stream"))

    def wait_for_download(self, name, content, timeout=30):
        """The name of the file in Downloads that holds `content` and is called `name` (or matches
        it, for a compiled pattern)."""
        def saved():
            """The name of the file, or what Downloads holds while there is none."""
            listing = sorted(os.listdir(self.session.downloads))
            for entry in listing:
                fits = name.fullmatch(entry) if isinstance(name, re.Pattern) else entry == name
                if fits:
                    with open(os.path.join(self.session.downloads, entry), "rb") as f:
                        if f.read() == content:
                            return entry
            return listing
        return wait_for(f"a file {name} with the expected bytes in Downloads", saved,
                        lambda found: isinstance(found, str), timeout)

    def assert_stamp_is_now(self, name, pattern):
        stamp = pattern.fullmatch(name).group(1)
        moment = datetime.datetime.strptime(stamp, "%Y-%m-%dT%H-%M-%S-%fZ").replace(tzinfo=datetime.timezone.utc)
        now = datetime.datetime.now(datetime.timezone.utc)
        slack = datetime.timedelta(seconds=2)
        self.assertTrue(self.started - slack <= moment <= now + slack,
                        f"{name}: the stamp is not the current UTC time ({now.isoformat()})")

    def requested_paths(self):
        paths = []
        while not self.site.requests.empty():
            paths.append(self.site.requests.get()["path"])
        return paths

    # --- toasts --------------------------------------------------------------------------------

    def test_a_toast_shows_its_message_with_the_toast_style_and_fades_out_after_three_seconds(self):
        cases = [
            ("the native start text", START_TOAST, START_TOAST),
            ("markup is text", '<img src=x onerror="window.ran = 1"><b>Saved</b> to Downloads~',
             '&lt;img src=x onerror="window.ran = 1"&gt;&lt;b&gt;Saved&lt;/b&gt; to Downloads~'),
        ]
        for label, message, html in cases:
            with self.subTest(label):
                toast = self.page.run(f"""
                    const reference = document.createElement('div');
                    reference.style.cssText = {json.dumps(TOAST_STYLE)};
                    const shown = {{}};
                    const start = performance.now();
                    const gone = new Promise((resolve) => {{
                      new MutationObserver((records, observer) => {{
                        for (const record of records) {{
                          for (const node of record.addedNodes) {{
                            if (shown.node) continue;
                            Object.assign(shown, {{ node, html: node.innerHTML, style: node.style.cssText,
                                                   parentIsBody: node.parentNode === document.body }});
                            new MutationObserver(() => {{
                              if (node.style.opacity === '0' && shown.fadeAt === undefined) {{
                                shown.fadeAt = performance.now() - start;
                                shown.transition = node.style.transition;
                              }}
                            }}).observe(node, {{ attributes: true }});
                          }}
                          for (const node of record.removedNodes) {{
                            if (node === shown.node) {{ observer.disconnect(); resolve(performance.now() - start); }}
                          }}
                        }}
                      }}).observe(document.body, {{ childList: true }});
                    }});
                    __selo.toasts.show({json.dumps(message)});
                    shown.goneAt = await gone;
                    delete shown.node;
                    return {{ ...shown, reference: reference.style.cssText }};
                """)
                self.assertEqual(toast["html"], html)
                self.assertTrue(toast["parentIsBody"])
                self.assertEqual(toast["style"], toast["reference"])
                self.assertEqual(toast["transition"], "transform 0.5s ease-in, opacity 0.5s ease-in")
                # Shown for 3 s, then faded for 0.5 s; timers never fire early.
                self.assertGreaterEqual(toast["fadeAt"], 2990)
                self.assertGreaterEqual(toast["goneAt"] - toast["fadeAt"], 490)

    # --- fullscreen ----------------------------------------------------------------------------

    def test_a_fullscreen_request_on_a_player_fills_the_screen_and_every_way_out_restores_it(self):
        ways_out = [
            ("the Escape key", lambda: press_keys(self.session, self.window, "Escape")),
            ("document.exitFullscreen", lambda: self.page.run("await document.exitFullscreen();")),
            ("the window manager", lambda: ask_window_manager(self.session, self.window, "unfullscreen")),
        ]
        place = """(() => {
            const player = document.getElementById('player');
            return { parent: player.parentNode.id || player.parentNode.localName,
                     previous: player.previousElementSibling && player.previousElementSibling.id,
                     next: player.nextElementSibling && player.nextElementSibling.id,
                     style: player.style.cssText, className: player.className,
                     bodyClassName: document.body.className,
                     fullscreenElement: document.fullscreenElement && document.fullscreenElement.id,
                     webkitFullscreenElement: document.webkitFullscreenElement && document.webkitFullscreenElement.id };
        })()"""
        # Both change events, each seen on the document and bubbling up from the player.
        all_changes_seen = """['fullscreenchange', 'webkitfullscreenchange'].every((type) =>
            ['document', 'player'].every((on) => seen.fullscreenEvents.some((e) => e.type === type && e.on === on)))"""
        original = self.page.run(f"return {place};")
        self.assertEqual((original["parent"], original["fullscreenElement"]), ("wrap", None))

        for label, leave in ways_out:
            with self.subTest(leave=label):
                self.page.run("""seen.fullscreenEvents.length = 0;
                                 await document.getElementById('player').requestFullscreen();""")
                wait_for_wm_state(self.session, self.window, FULLSCREEN)
                self.page.wait_until(all_changes_seen)
                during = self.page.run(f"""
                    const rect = document.getElementById('player').getBoundingClientRect();
                    return {{ ...{place}, width: rect.width, height: rect.height,
                             viewport: [innerWidth, innerHeight], enabled: document.fullscreenEnabled }};""")
                self.assertEqual(during["fullscreenElement"], "player")
                self.assertEqual(during["webkitFullscreenElement"], "player")
                self.assertTrue(during["enabled"])
                self.assertEqual((during["parent"], during["next"]), ("body", None))  # out of its container
                self.assertIn("selo-fullscreen-element", during["className"].split())
                self.assertIn("selo-fullscreen-active", during["bodyClassName"].split())
                self.assertEqual([during["width"], during["height"]], during["viewport"])
                geometry = self.app.geometry(self.window)
                self.assertEqual((geometry["width"], geometry["height"]), (1920, 1080))

                # Players size themselves while in fullscreen; leaving puts their inline style back.
                self.page.run("""seen.fullscreenEvents.length = 0;
                                 Object.assign(document.getElementById('player').style,
                                               { width: '100%', height: '100%', margin: '0px', zIndex: '5' });""")
                leave()
                wait_for_wm_state(self.session, self.window, FULLSCREEN, present=False)
                self.page.wait_until(f"document.fullscreenElement === null && {all_changes_seen}")
                self.assertEqual(self.page.run(f"return {place};"), original)

    # --- zoom ----------------------------------------------------------------------------------

    def set_level(self, level):
        """Sets the page's level as the application menu does, or forgets it (None)."""
        if level is None:
            self.page.run("localStorage.removeItem('htmlZoom'); document.documentElement.style.zoom = '';")
        else:
            self.page.run(f"__selo.zoom.setZoom({json.dumps(level)});")

    def press_and_read_zoom(self, combination, key):
        self.page.run("seen.keyups.length = 0;")
        press_keys(self.session, self.window, combination)
        # Waits for the last key let go. The page never sees the release of a key whose press an
        # accelerator of the application menu took, so for Ctrl combinations that is Control.
        modifiers = {"ctrl": "Control", "alt": "Alt", "shift": "Shift"}
        last = modifiers.get(combination.split("+")[0], key)
        self.page.wait_until(f"seen.keyups.some((e) => e.key === {json.dumps(last)})")
        return self.page.run(
            "return { shown: document.documentElement.style.zoom, stored: localStorage.getItem('htmlZoom') };")

    def test_zoom_keys_step_the_level_within_its_bounds_and_store_it(self):
        cases = [
            # level before, keys, the key as the page reports it, level after
            (None, "ctrl+equal", "=", "110%"),
            ("110%", "ctrl+shift+equal", "+", "120%"),
            ("120%", "ctrl+minus", "-", "110%"),
            ("150%", "ctrl+0", "0", "100%"),
            ("40%", "ctrl+minus", "-", "30%"),
            ("30%", "ctrl+minus", "-", "30%"),
            ("200%", "ctrl+equal", "=", "200%"),
            ("120%", "equal", "=", "120%"),          # no modifier: no shortcut
            ("120%", "alt+minus", "-", "120%"),      # another modifier: no shortcut
        ]
        for before, combination, key, after in cases:
            with self.subTest(before=before, keys=combination):
                self.set_level(before)
                self.assertEqual(self.press_and_read_zoom(combination, key), {"shown": after, "stored": after})

    def test_the_zoom_level_is_kept_per_origin_and_applied_again_on_load(self):
        self.press_and_read_zoom("ctrl+equal", "=")
        self.assertEqual(self.press_and_read_zoom("ctrl+equal", "="), {"shown": "120%", "stored": "120%"})
        read = "return { shown: document.documentElement.style.zoom, stored: localStorage.getItem('htmlZoom') };"

        self.page.reload()
        self.assertEqual(self.page.run(read), {"shown": "120%", "stored": "120%"})

        self.page.navigate(OTHER_ORIGIN_PAGE)
        self.assertEqual(self.page.run(read), {"shown": "", "stored": None})
        self.assertEqual(self.press_and_read_zoom("ctrl+minus", "-"), {"shown": "90%", "stored": "90%"})

        self.page.navigate(PAGE)
        self.assertEqual(self.page.run(read), {"shown": "120%", "stored": "120%"})
        self.page.navigate(OTHER_ORIGIN_PAGE)
        self.assertEqual(self.page.run(read), {"shown": "90%", "stored": "90%"})

    # --- paste ---------------------------------------------------------------------------------

    def test_scripts_neither_copy_to_nor_paste_from_the_clipboard(self):
        # Pasting as plain text is the program's native operation; a script's own paste, the page
        # scripts' included, gets nothing from the clipboard.
        pasted = self.page.run("""
            const selection = getSelection();
            const select = (element, collapse) => {
              const range = document.createRange();
              range.selectNodeContents(element);
              if (collapse) range.collapse(false);
              selection.removeAllRanges();
              selection.addRange(range);
            };
            const caretIn = (id) => {
              const element = document.getElementById(id);
              element.focus();
              select(element, true);
              return element;
            };
            select(document.getElementById('source'), false);
            const copied = document.execCommand('copy');
            const rich = caretIn('rich');
            const pastedRich = document.execCommand('paste');
            const plain = caretIn('plain');
            __selo.paste.triggerPasteAsPlainText();
            await new Promise((resolve) => setTimeout(resolve, 300));
            return { copied, pastedRich, rich: rich.innerHTML, plain: plain.innerHTML };
        """)
        self.assertEqual(pasted, {"copied": False, "pastedRich": False, "rich": "", "plain": ""})

    # --- downloads -----------------------------------------------------------------------------

    def test_link_clicks_hand_downloads_to_the_native_side_and_leave_other_links_to_the_page(self):
        stamped_png = re.compile(STAMPED % "png")
        cases = [
            # what the link is, its path, a download attribute, Control held, the saved name or None
            ("a document, extension in capitals", "/ps/report.PDF", None, False, "report.PDF"),
            ("two extensions", "/ps/archive.tar.gz", None, False, "archive.tar.gz"),
            ("escapes in the name stay", "/ps/a%20b.csv", None, False, "a%20b.csv"),
            ("a download query without value", "/ps/view?download", None, False, stamped_png),
            ("a download folder in the path", "/assets/index.html", None, False, "index.html"),
            ("a download attribute", "/ps/plain", "chosen name.txt", False, "chosen name.txt"),
            ("the site root with Control held", "/", None, True, stamped_png),
            ("an image in capitals", "/ps/photo.JPG", None, False, None),
            ("an image with a download query", "/ps/image.png?download=1", None, False, None),
            ("a web page", "/ps/page.html", None, False, None),
            ("a dot in a folder name", "/ps/docs.old/readme", None, False, None),
        ]
        self.serve_files(*(path for _, path, _, _, _ in cases))
        links = [{"href": FILES + path, "download": download, "ctrl": ctrl} for _, path, download, ctrl, _ in cases]
        taken = self.page.run(f"""
            const area = document.getElementById('links');
            const taken = [];
            for (const {{ href, download, ctrl }} of {json.dumps(links)}) {{
              // Written as markup: links of the document, not generated anchors.
              area.innerHTML = `<a href="${{href}}"${{download ? ` download="${{download}}"` : ''}}>file</a>`;
              let reachedPage = false;
              const pageHandler = (event) => {{ reachedPage = true; event.preventDefault(); }};
              window.addEventListener('click', pageHandler);
              const click = new MouseEvent('click', {{ bubbles: true, cancelable: true, ctrlKey: ctrl }});
              const proceeded = area.firstChild.dispatchEvent(click);
              window.removeEventListener('click', pageHandler);
              taken.push(!proceeded && !reachedPage);
            }}
            return taken;
        """)
        for (label, path, _, _, name), was_taken in zip(cases, taken):
            with self.subTest(label, path=path):
                self.assertEqual(was_taken, name is not None)
                if name is not None:
                    saved = self.wait_for_download(name, payload(path))
                    if isinstance(name, re.Pattern):
                        self.assert_stamp_is_now(saved, name)
        requested = self.requested_paths()
        for label, path, _, _, name in cases:
            if name is None:
                with self.subTest(label, path=path):
                    self.assertNotIn(path, requested)
        toasts = self.page.wait_until(f"seen.toasts.includes({json.dumps(SUCCESS_TOAST)}) && seen.toasts")
        self.assertIn(START_TOAST, toasts)

    def test_generated_anchors_save_blob_and_data_urls_and_report_broken_data_urls(self):
        text = "naïve café ✓\n".encode()
        blob_bytes = bytes(range(256)) + text
        stamped_png = re.compile(STAMPED % "png")
        saved_cases = [
            # what the anchor points to, script giving its address, its download attribute, name, bytes
            ("a blob the page built", f"URL.createObjectURL(new Blob([new Uint8Array({list(blob_bytes)})]))",
             "notes 1.txt", "notes 1.txt", blob_bytes),
            ("a Base64 PNG data URL", json.dumps("data:image/png;base64," + base64.b64encode(PNG).decode()),
             None, stamped_png, PNG),
            ("a percent-encoded data URL", json.dumps("data:text/plain;charset=utf-8,na%C3%AFve caf%C3%A9 ✓%0A"),
             "plain.txt", "plain.txt", text),
        ]
        broken_cases = [
            ("Base64 text outside the alphabet", "data:text/plain;base64,%%%", "broken.txt"),
            ("no comma", "data:text/plain;base64", "nocomma.txt"),
        ]
        click = """
            const anchor = document.createElement('a');
            if (download) anchor.download = download;
            anchor.href = href;
            anchor.click();  // never put into the document
        """
        for label, url, name in broken_cases:
            with self.subTest(label):
                self.page.run(f"const href = {json.dumps(url)}, download = {json.dumps(name)}; {click}")
                self.page.wait_until(f"seen.consoleErrors.some((args) => args[0] === 'Failed to process data URI:' "
                                     f"&& args[1] === {json.dumps(url)})")
                body = f"Download failed: {name}"
                notice = self.page.wait_until(
                    f"seen.notifications.find((n) => n.body === {json.dumps(body)}) || "
                    f"seen.consoleErrors.find((args) => args[0] === {json.dumps(body)})")
                if isinstance(notice, dict):
                    self.assertEqual(notice["title"], "Download Error")

        for label, href, download, name, content in saved_cases:
            with self.subTest(label):
                self.page.run(f"const href = {href}, download = {json.dumps(download)}; {click}")
                saved = self.wait_for_download(name, content)
                if isinstance(name, re.Pattern):
                    self.assert_stamp_is_now(saved, name)
        leftovers = [entry for entry in os.listdir(self.session.downloads) if entry in ("broken.txt", "nocomma.txt")]
        self.assertEqual(leftovers, [])


if __name__ == "__main__":
    unittest.main()
