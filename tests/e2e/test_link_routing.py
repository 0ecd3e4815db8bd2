"""Link routing, window.open, the context menu, the notification override, the site style sheets and
theme synchronisation in the real web view. What the desktop is asked to open is what the session's
stand-in URL handler records."""
import base64
import json
import os
import time
import unittest
import urllib.parse

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import HTTP, HTTP_PORT, HTTPS, FixtureSite
from harness.session import Session
from harness.wait import wait_for

SITE = HTTPS
PAGE = f"{SITE}/routing.html"
# The same host on another port, and another host (localhost) that reaches the same fixture.
SAME_HOST = HTTP
OTHER_HOST = f"http://localhost:{HTTP_PORT}"
# A 1x1 PNG image.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")
PNG_DATA_URL = "data:image/png;base64," + base64.b64encode(PNG).decode()
REPORT = bytes(range(256)) * 4
LANDING = b'<!doctype html><html><head><script src="/driver.js"></script></head><body>landing</body></html>'


def page_with(config=None, platform=None):
    """The routing page with settings (and a platform) of the test's choosing."""
    query = {}
    if config is not None:
        query["config"] = json.dumps(config)
    if platform is not None:
        query["platform"] = platform
    return PAGE + ("?" + urllib.parse.urlencode(query) if query else "")


class RoutingWindow(unittest.TestCase):
    """The routing page in a window of the test build PROGRAM, and what the tests do to it."""
    PROGRAM = "routing"

    def setUp(self):
        self.session = self.enterContext(Session())
        self.site = self.enterContext(FixtureSite())
        self.page = PageDriver(self.site)
        for path in ("/landing.html", "/login", "/photo.png"):
            body, kind = (PNG, "image/png") if path.endswith(".png") else (LANDING, "text/html")
            self.site.routes[path] = lambda handler, body=body, kind=kind: handler.send_body(200, body, kind)
        self.site.routes["/files/report.pdf"] = lambda handler: handler.send_body(200, REPORT, "application/pdf")
        self.app = self.enterContext(App(self.session, program(self.PROGRAM)))
        self.window = self.app.wait_for_window()[0]
        self.page.wait_ready(href_contains=PAGE)

    # --- helpers -------------------------------------------------------------------------------

    def opened(self):
        return [entry["url"] for entry in self.session.opened_urls.entries()]

    def wait_opened(self, count, timeout=20):
        return [entry["url"] for entry in self.session.opened_urls.wait_for_count(count, timeout)]

    def wait_for_download(self, name, content, timeout=30):
        deadline = time.monotonic() + timeout
        path = os.path.join(self.session.downloads, name)
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path, "rb") as f:
                    if f.read() == content:
                        return
            time.sleep(0.1)
        raise AssertionError(f"no {name} in Downloads; there are {sorted(os.listdir(self.session.downloads))}")

    def wait_for_request(self, path, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.site.requests.get(timeout=0.2)["path"] == path:
                    return
            except Exception:  # queue.Empty
                pass
        raise AssertionError(f"{path} was never requested")

    def load(self, url):
        self.page.navigate(url)

    def click_link(self, href, target="", download=None):
        # Only sent: a click that navigates leaves no page to answer.
        self.page.send(f"""
            const link = document.createElement('a');
            link.href = {json.dumps(href)};
            link.target = {json.dumps(target)};
            {'' if download is None else f'link.download = {json.dumps(download)};'}
            link.textContent = 'link';
            document.getElementById('links').replaceChildren(link);
            setTimeout(() => link.click(), 0);""")

    def screen_point(self, selector, dx=0.5, dy=0.5):
        """Where an element of the page is, in coordinates of the program's window."""
        return self.page.run(f"""
            const rect = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
            return [rect.left + rect.width * {dx}, rect.top + rect.height * {dy}, innerWidth, innerHeight];""")

    def right_click(self, x, y):
        """A real right click through XTEST at page coordinates (x, y)."""
        geometry = self.app.geometry(self.window)
        inner_width, inner_height = self.page.run("return [innerWidth, innerHeight];")
        # Whatever the window shows above the web view (a menu bar) shifts the page down.
        left, top = geometry["width"] - inner_width, geometry["height"] - inner_height
        self.session.run("xdotool", "windowactivate", "--sync", str(self.window))
        result = self.session.run("xdotool", "mousemove", "--window", str(self.window), "--sync",
                                  str(int(left + x)), str(int(top + y)), "click", "3")
        self.assertEqual(result.returncode, 0, result.stderr)
        return left, top

    def left_click(self, x, y, offset):
        result = self.session.run("xdotool", "mousemove", "--window", str(self.window), "--sync",
                                  str(int(offset[0] + x)), str(int(offset[1] + y)), "click", "1")
        self.assertEqual(result.returncode, 0, result.stderr)

    def menu(self):
        return self.page.run("""
            const menu = document.getElementById('selo-context-menu');
            if (!menu || menu.style.display === 'none') return null;
            const rect = menu.getBoundingClientRect();
            return { items: [...menu.children].map((item) => item.textContent),
                     left: rect.left, top: rect.top, right: rect.right, background: menu.style.background };""")

    def no_page_errors(self):
        self.assertEqual(self.page.run("return pageErrors;"), [])



class LinkRoutingTest(RoutingWindow):
    # --- link clicks ---------------------------------------------------------------------------

    def test_link_clicks_go_to_the_window_the_browser_or_downloads(self):
        force = {"force_internal_navigation": True}
        no_sign_in_window = {"new_window": False}
        # (label, settings, href, target, expected): "window" waits for that page in this window,
        # "browser" for the URL at the desktop, a file name for the download.
        cases = [
            ("same page host", None, f"{SITE}/landing.html?1", "", "window"),
            ("same host, other port", None, f"{SAME_HOST}/landing.html?2", "", "window"),
            ("other host", None, f"{OTHER_HOST}/landing.html?3", "", "browser"),
            ("other host, forced inside", force, f"{OTHER_HOST}/landing.html?4", "", "window"),
            ("other host, _blank", None, f"{OTHER_HOST}/landing.html?7", "_blank", "browser"),
            ("other host, _blank, forced inside", force, f"{OTHER_HOST}/landing.html?8", "_blank", "window"),
            ("same host, _blank", None, f"{SITE}/landing.html?9", "_blank", "browser"),
            ("same host, _new", None, f"{SITE}/landing.html?10", "_new", "browser"),
            ("same host, _new, forced inside", force, f"{SITE}/landing.html?11", "_new", "window"),
            ("sign-in link without the setting", no_sign_in_window, f"{SITE}/login?12", "", "window"),
            # Another site that only mentions a sign-in path after its path is no sign-in page.
            ("other host, sign-in path in the query", None, f"{OTHER_HOST}/landing.html?next=/login", "", "browser"),
            ("other host, sign-in path in the fragment", None, f"{OTHER_HOST}/landing.html?14#/auth/", "", "browser"),
            ("mail", None, "mailto:hr@example.com", "", "browser"),
            ("document", None, f"{SAME_HOST}/files/report.pdf", "", "report.pdf"),
            ("document on another host", None, f"{OTHER_HOST}/files/report.pdf?x=1", "", "report.pdf"),
            # Last: the image leaves no page that the driver could reach.
            ("image on another host", None, f"{OTHER_HOST}/photo.png?13", "", "shown"),
        ]
        expected_opened = []
        downloads = 0
        for label, config, href, target, expected in cases:
            with self.subTest(label):
                self.load(page_with(config))
                self.click_link(href, target)
                if expected == "window":
                    self.page.wait_ready(href_contains=href)
                elif expected == "shown":
                    self.wait_for_request("/photo.png?13")
                elif expected == "browser":
                    expected_opened.append(href)
                    self.assertEqual(self.wait_opened(len(expected_opened))[-1], href)
                    self.no_page_errors()
                else:
                    downloads += 1
                    name = expected if downloads == 1 else expected.replace(".", f"-{downloads - 1}.")
                    self.wait_for_download(name, REPORT)
        self.assertEqual(self.opened(), expected_opened)

    def test_blob_and_data_links_with_a_download_attribute_are_downloaded(self):
        self.page.run("""
            const link = document.createElement('a');
            link.href = URL.createObjectURL(new Blob(['made in the page']));
            link.download = 'notes.txt';
            link.textContent = 'notes';
            document.getElementById('links').replaceChildren(link);
            link.click();""")
        self.wait_for_download("notes.txt", b"made in the page")
        self.click_link("data:text/plain;base64,aGk=", target="_blank", download="hi.txt")
        self.wait_for_download("hi.txt", b"hi")
        self.no_page_errors()
        self.assertEqual(self.opened(), [])

    def test_a_sign_in_link_with_the_setting_opens_a_window_of_its_own(self):
        self.click_link(f"{SITE}/login?next=1")
        self.page.wait_ready(href_contains="/login?next=1")
        windows = self.app.wait_for_window(count=2)
        widths = [self.app.geometry(window)["width"] for window in windows]
        self.assertIn(1200, widths)
        self.assertEqual(self.opened(), [])

    # --- window.open ---------------------------------------------------------------------------

    def test_window_open_keeps_sign_in_and_blank_popups_and_sends_other_sites_outside(self):
        result = self.page.run(f"""
            const external = window.open({json.dumps(OTHER_HOST + '/landing.html?outside')});
            const blank = window.open();
            const named = window.open('about:blank', 'preview');
            const filled = blank !== null && typeof blank.document === 'object';
            return {{ external, blankIsWindow: filled, namedIsWindow: named !== null }};""")
        self.assertEqual(result, {"external": None, "blankIsWindow": True, "namedIsWindow": True})
        self.assertEqual(self.wait_opened(1), [OTHER_HOST + "/landing.html?outside"])

        # A sign-in popup keeps its name even for another host, and an internal address opens a
        # window of the program.
        self.page.run(f"window.open({json.dumps(OTHER_HOST + '/landing.html?signin')}, 'oauth2');")
        self.page.wait_ready(href_contains="?signin")
        self.load(PAGE)
        self.page.run(f"window.open({json.dumps(SITE + '/landing.html?inside')}, 'help');")
        self.page.wait_ready(href_contains="?inside")
        self.assertEqual(self.opened(), [OTHER_HOST + "/landing.html?outside"])

    # --- context menu --------------------------------------------------------------------------

    def test_right_clicks_show_the_menu_for_media_and_links_and_its_items_work(self):
        self.page.run(f"document.getElementById('photo').src = {json.dumps(PNG_DATA_URL)};"
                      f"document.getElementById('doc-link').href = {json.dumps(SAME_HOST + '/files/report.pdf')};")
        x, y, _, _ = self.screen_point("#photo")
        offset = self.right_click(x, y)
        menu = self.page.wait_until("document.getElementById('selo-context-menu') && "
                                    "[...document.getElementById('selo-context-menu').children].map((i) => i.textContent)")
        self.assertEqual(menu, ["Download Image", "Copy Address", "Open in Browser"])
        self.assertEqual(self.menu()["background"], "rgb(255, 255, 255)")
        # "Download Image" of a data URL image saves its bytes.
        item_x, item_y, _, _ = self.screen_point("#selo-context-menu > div:nth-child(1)")
        self.left_click(item_x, item_y, offset)
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'none'")
        deadline = time.monotonic() + 30
        while not any(name.startswith("image-") for name in os.listdir(self.session.downloads)):
            self.assertLess(time.monotonic(), deadline, "the image was not saved")
            time.sleep(0.1)
        (saved,) = os.listdir(self.session.downloads)
        self.assertRegex(saved, r"image-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.png")

        # A link to a document, then "Download File".
        x, y, _, _ = self.screen_point("#doc-link")
        self.right_click(x, y)
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'block'")
        self.assertEqual(self.menu()["items"], ["Download File", "Copy Address", "Open in Browser"])
        item_x, item_y, _, _ = self.screen_point("#selo-context-menu > div:nth-child(1)")
        self.left_click(item_x, item_y, offset)
        self.wait_for_download("report.pdf", REPORT)

        # A link to a page: no download; "Open in Browser" asks the desktop.
        x, y, _, _ = self.screen_point("#page-link")
        self.right_click(x, y)
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'block'")
        self.assertEqual(self.menu()["items"], ["Copy Address", "Open in Browser"])
        item_x, item_y, _, _ = self.screen_point("#selo-context-menu > div:nth-child(2)")
        self.left_click(item_x, item_y, offset)
        self.assertEqual(self.wait_opened(1), [f"{SITE}/landing.html?from=menu"])

        # "Copy Address" puts the link's address on the desktop's clipboard.
        self.session.set_clipboard("before")
        self.right_click(x, y)
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'block'")
        item_x, item_y, _, _ = self.screen_point("#selo-context-menu > div:nth-child(1)")
        self.left_click(item_x, item_y, offset)
        wait_for("the link's address on the clipboard", self.session.read_clipboard,
                 until=lambda text: text == f"{SITE}/landing.html?from=menu")

        # Near the right edge the menu opens to the left of the pointer; Escape hides it.
        x, y, width, _ = self.screen_point("#edge", dx=0.75)
        self.assertGreater(x, width - 15)
        self.right_click(x, y)
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'block'")
        placed = self.menu()
        self.assertLessEqual(placed["right"], x + 1)
        self.assertGreaterEqual(placed["left"], 0)
        self.session.run("xdotool", "key", "Escape")
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'none'")

        # With the system's scheme dark, the menu is dark on this light page.
        self.page.run("await window.__SHELL__.invoke('update_theme_mode', { mode: 'dark' });")
        self.page.wait_until("matchMedia('(prefers-color-scheme: dark)').matches")
        x, y, _, _ = self.screen_point("#photo")
        self.right_click(x, y)
        self.page.wait_until("document.getElementById('selo-context-menu').style.display === 'block'")
        self.assertEqual(self.menu()["background"], "rgb(45, 45, 45)")
        self.session.run("xdotool", "key", "Escape")

        # Plain text keeps the web view's own menu: ours stays hidden.
        x, y, _, _ = self.screen_point("#text")
        self.right_click(x, y)
        time.sleep(0.5)
        self.assertIsNone(self.menu())
        self.session.run("xdotool", "key", "Escape")
        self.no_page_errors()

    # --- notifications -------------------------------------------------------------------------

    def test_web_notifications_reach_the_desktop_and_permission_reads_granted(self):
        notifications = self.session.start_notification_server()
        result = self.page.run("""
            new Notification('Hi', { body: 'There', icon: '/i.png' });
            Notification('Without new');
            Notification('x'.repeat(100 * 1024), { icon: 'javascript:alert(1)' });
            return { permission: Notification.permission, requested: await Notification.requestPermission() };""")
        self.assertEqual(result, {"permission": "granted", "requested": "granted"})
        seen = notifications.wait_for_count(3)
        self.assertEqual(sorted((n["summary"][:20], n["body"]) for n in seen),
                         sorted([("Hi", "There"), ("Without new", ""), ("x" * 20, "")]))
        self.no_page_errors()

    # --- style sheets --------------------------------------------------------------------------

    COUNT_SHEETS = """
        // The sheets of site_style.js are the style elements without an id.
        const sheets = [...document.querySelectorAll('head > style:not([id])')].map((style) => style.sheet);
        return sheets.map((sheet) => {
          const count = { rules: 0, selectors: 0, media: [] };
          const add = (rule) => {
            count.rules += 1;
            // Commas inside brackets and parentheses do not separate selectors.
            count.selectors += rule.selectorText.replace(/\\([^)]*\\)|\\[[^\\]]*\\]/g, '').split(',').length;
          };
          for (const rule of sheet.cssRules) {
            if (rule instanceof CSSMediaRule) {
              count.media.push(rule.media.mediaText);
              [...rule.cssRules].forEach(add);
            } else {
              add(rule);
            }
          }
          return count;
        });"""

    def test_the_content_sheet_is_added_to_every_page_and_the_title_bar_sheet_only_on_a_mac(self):
        self.assertEqual(self.page.run(self.COUNT_SHEETS), [
            {"rules": 55, "selectors": 99, "media": ["only screen and (min-width: 1000px)",
                                                     "only screen and (min-width: 1265px)", "(min-width: 1280px)"]},
        ])
        self.assertEqual(self.page.run("return getComputedStyle(document.getElementById('sep')).display;"), "none")
        self.assertEqual(self.page.run("return document.getElementById('selo-top-dom').offsetHeight;"), 0)

        self.load(page_with({"hide_title_bar": True}, platform="MacIntel"))
        counts = self.page.run(self.COUNT_SHEETS)
        self.assertEqual(counts[1], {"rules": 36, "selectors": 49, "media": ["(max-width: 767px)"]})
        strip = self.page.run("""const strip = document.getElementById('selo-top-dom');
            const style = getComputedStyle(strip);
            return [strip.offsetHeight, strip.offsetWidth === innerWidth, style.position, style.cursor];""")
        self.assertEqual(strip, [20, True, "fixed", "grab"])

        self.load(page_with({"hide_title_bar": True}, platform="Linux x86_64"))
        self.assertEqual(len(self.page.run(self.COUNT_SHEETS)), 1)

    # --- theme ---------------------------------------------------------------------------------

    def test_theme_marks_reach_the_window_after_the_debounce(self):
        dark = "matchMedia('(prefers-color-scheme: dark)').matches"
        # A mark set after the first check: one change 200 ms after it, not before.
        changed = self.page.run(f"""
            await new Promise((resolve) => setTimeout(resolve, 700));
            const start = performance.now();
            document.documentElement.classList.add('dark');
            while (!seen.schemeChanges.some((change) => change.dark)) {{
              await new Promise((resolve) => setTimeout(resolve, 10));
            }}
            return seen.schemeChanges.find((change) => change.dark).at - start;""")
        self.assertGreaterEqual(changed, 195)

        # A burst of changes about 15 ms apart: the check comes 200 ms after the last change before
        # it. (On a busy machine a timer of the burst may come late enough to end the burst early.)
        quiet = self.page.run(f"""
            const changes = [performance.now()];
            document.documentElement.classList.remove('dark');
            document.body.classList.add('light');
            for (let change = 0; change < 10; change += 1) {{
              await new Promise((resolve) => setTimeout(resolve, 15));
              document.body.style.paddingTop = change + 'px';
              changes.push(performance.now());
            }}
            while (!seen.schemeChanges.some((change) => !change.dark)) {{
              await new Promise((resolve) => setTimeout(resolve, 10));
            }}
            const flip = seen.schemeChanges.find((change) => !change.dark).at;
            return flip - Math.max(...changes.filter((at) => at < flip));""")
        self.assertGreaterEqual(quiet, 195)

        # "Dark" with a capital letter is no mark; dark beats light.
        self.load(page_with())
        self.page.run("document.documentElement.setAttribute('data-theme', 'Dark');")
        time.sleep(1.0)
        self.assertFalse(self.page.run(f"return {dark};"))
        self.page.run("document.documentElement.classList.add('light'); document.body.classList.add('dark');")
        self.page.wait_until(dark)


class ConfiguredPatternTest(RoutingWindow):
    """The build's internal_url_regex, over which a backtracking engine would spend minutes on a long
    address, decides in the program: the links it claims stay, the others leave, whatever their
    length."""
    PROGRAM = "routing-pattern"

    def test_the_configured_pattern_decides_links_and_popups_on_the_longest_addresses(self):
        # 2,048 characters, the longest address the pattern is run on: a backtracking engine tries
        # every way of cutting it in four before it gives up.
        start = f"{SITE}/landing.html?"
        longest = start + "a" * (2048 - len(start))
        # (label, href, expected): "window" waits for that page in this window, "browser" for the URL at
        # the desktop.
        cases = [
            ("another host that the pattern claims", f"{OTHER_HOST}/landing.html?1", "window"),
            ("the page's own host, which it does not", f"{SITE}/landing.html?2", "browser"),
            ("the page's own host, longest address", longest, "browser"),
        ]
        expected_opened = []
        for label, href, expected in cases:
            with self.subTest(label):
                self.load(PAGE)
                self.click_link(href)
                if expected == "window":
                    self.page.wait_ready(href_contains=href)
                else:
                    expected_opened.append(href)
                    self.assertEqual(self.wait_opened(len(expected_opened))[-1], href)
                    self.no_page_errors()
        self.load(PAGE)
        popup = longest[:-1] + "b"
        self.assertIsNone(self.page.run(f"return window.open({json.dumps(popup)});"))
        expected_opened.append(popup)
        self.assertEqual(self.wait_opened(len(expected_opened)), expected_opened)
        self.page.run(f"window.open({json.dumps(OTHER_HOST + '/landing.html?popup')});")
        self.page.wait_ready(href_contains="?popup")
        self.assertEqual(self.opened(), expected_opened)
        self.assertNotIn("internal_url_regex", self.app.stderr())


class RefusedPatternTest(RoutingWindow):
    """A pattern RE2 cannot take (a lookahead) is named once at start-up, whatever the windows, and the
    domain rule decides."""
    PROGRAM = "routing-refused"

    def test_a_refused_pattern_is_named_once_and_the_domain_rule_decides(self):
        self.click_link(f"{OTHER_HOST}/landing.html?1")
        self.assertEqual(self.wait_opened(1), [f"{OTHER_HOST}/landing.html?1"])
        self.load(PAGE)
        self.page.run(f"window.open({json.dumps(SITE + '/landing.html?popup')});")
        self.page.wait_ready(href_contains="?popup")
        self.app.wait_for_window(count=2)
        self.assertEqual(self.opened(), [f"{OTHER_HOST}/landing.html?1"])
        self.assertEqual(self.app.stderr().count("[Selo] Invalid internal_url_regex pattern: invalid perl operator: (?!"),
                         1)


if __name__ == "__main__":
    unittest.main()
