"""What a person expects of a browser window: find in the page, printing, spell checking, a title
from the page, and the program's own page when a page cannot be loaded. Keys are real key presses
(XTEST); the network monitor is driven by giving the private network a default route."""
import os
import subprocess
import time
import unittest

from harness.app import App, program
from harness.desktop import press_keys, send_keys
from harness.page_driver import PageDriver
from harness.server import HTTP, SITE, FixtureSite
from harness.session import Session
from harness.wait import keeps_holding, wait_for

PROGRAM = program("browserui")
PAGE_TITLE = "Job posting"
# Where "the site" lives in the load-error tests: nothing listens there until the test serves it.
DOWN_PORT = 18699
DOWN_PAGE = f"http://127.0.0.1:{DOWN_PORT}/browser.html"

# Which "engineer" of the posting is selected (from 1), and the selected text.
SELECTED_MATCH = """
const selection = getSelection();
if (!selection.rangeCount || !selection.toString()) return null;
const before = document.createRange();
before.selectNodeContents(document.getElementById('posting'));
before.setEnd(selection.getRangeAt(0).startContainer, selection.getRangeAt(0).startOffset);
return [before.toString().split(/engineer/i).length, selection.toString()];
"""


def start_page(test, session, site, language=None):
    if language:
        session.env["LANG"] = language
    page = PageDriver(site)
    app = App(session, PROGRAM)
    test.addCleanup(app.stop)
    page.wait_ready(href_contains="browser.html")
    window = app.wait_for_window()[0]
    return page, app, window


def wait_for_title(app, window, title, timeout=20):
    return wait_for(f"the window title {title!r}", lambda: app.running() and app.title(window),
                    lambda seen: seen == title, timeout)


def print_dialogs(app):
    return [w for w in app.windows() if app.title(w) == "Print"]


class FindInPageTest(unittest.TestCase):
    def test_the_find_bar_steps_through_the_matches_and_gives_the_focus_back(self):
        with Session() as session, FixtureSite() as site:
            page, app, window = start_page(self, session, site)
            page.run("window.keys = []; addEventListener('keydown', e => keys.push(e.key)); return 1;")
            press_keys(session, window, "ctrl+f")
            # The find field has taken the focus from the page.
            page.wait_until("!document.hasFocus()")
            session.run("xdotool", "type", "--delay", "40", "Engineer")
            self.assertEqual(page.wait_until(
                f"(() => {{ const m = (() => {{ {SELECTED_MATCH} }})(); "
                f"return m && m[1] === 'engineer' && m; }})()"), [1, "engineer"])
            # Key, then which of the four matches is selected.
            steps = [("Return", 2), ("F3", 3), ("Return", 4), ("Return", 1), ("shift+Return", 4),
                     ("shift+F3", 3)]
            for key, match in steps:
                send_keys(session, key)
                self.assertEqual(page.wait_until(
                    f"(() => {{ const m = (() => {{ {SELECTED_MATCH} }})(); "
                    f"return m && m[0] === {match} && m; }})()")[0], match, key)
            # What was typed went to the find field, not to the page.
            self.assertEqual(page.run("return keys.filter(k => k.length === 1);"), [])
            send_keys(session, "Escape")
            page.wait_until("document.hasFocus()")

            def typed_into_page():
                send_keys(session, "q")
                time.sleep(0.2)
                return page.run("return keys.filter(k => k.length === 1);")
            # Typing goes to the page again, without a click (a slow machine may need a retry).
            self.assertEqual(set(wait_for("a key typed into the page", typed_into_page, bool, timeout=10)),
                             {"q"})
            # The bar opens again on the same text, which typing replaces.
            press_keys(session, window, "ctrl+f")
            page.wait_until("!document.hasFocus()")
            session.run("xdotool", "type", "--delay", "40", "apply")
            self.assertEqual(page.wait_until("getSelection().toString() === 'Apply' && 'found'"), "found")
            self.assertEqual(set(page.run("return keys.filter(k => k.length === 1);")), {"q"})


class PrintTest(unittest.TestCase):
    def test_ctrl_p_and_window_print_share_one_dialog_that_saves_a_pdf(self):
        with Session() as session, FixtureSite() as site:
            documents = os.path.join(session.home, "Documents")
            os.makedirs(documents)
            with open(os.path.join(session.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "a") as dirs:
                dirs.write('XDG_DOCUMENTS_DIR="$HOME/Documents"\n')
            page, app, window = start_page(self, session, site)
            # A page printing in a loop is never held up and gets one dialog.
            self.assertEqual(page.run("for (let i = 0; i < 50; i++) print(); return 'done';"), "done")
            wait_for("a print dialog", lambda: print_dialogs(app), lambda found: len(found) == 1)
            press_keys(session, window, "ctrl+p")
            time.sleep(1)
            self.assertEqual(len(print_dialogs(app)), 1)
            # The only printer of the session is "Print to File"; the dialog's Print button saves.
            dialog = print_dialogs(app)[0]
            press_keys(session, dialog, "Down", "alt+p")
            pdf = os.path.join(documents, "output.pdf")
            wait_for("the printed file", lambda: os.path.exists(pdf) and os.path.getsize(pdf),
                     lambda size: size and size > 1000)
            with open(pdf, "rb") as f:
                self.assertEqual(f.read(5), b"%PDF-")
            self.assertEqual(print_dialogs(app), [])
            # Once closed, the next request opens a dialog again.
            press_keys(session, window, "ctrl+p")
            dialog = wait_for("a print dialog", lambda: print_dialogs(app), lambda found: len(found) == 1)[0]
            press_keys(session, dialog, "Escape")
            wait_for("no print dialog", lambda: print_dialogs(app), lambda found: not found)
            self.assertEqual(page.run("return document.title;"), PAGE_TITLE)


class SpellCheckTest(unittest.TestCase):
    def test_a_misspelt_word_is_corrected_from_the_context_menu(self):
        with Session() as session, FixtureSite() as site:
            page, app, window = start_page(self, session, site)
            page.run("document.getElementById('letter').focus(); return 1;")
            press_keys(session, window)
            session.run("xdotool", "type", "--delay", "30", "I recieve ")
            page.wait_until("document.getElementById('letter').value === 'I recieve '")
            left, top, inner_height = page.run(
                "const r = document.getElementById('letter').getBoundingClientRect();"
                "return [r.left, r.top, innerHeight];")
            frame = app.geometry(window)
            # The page starts below the menu bar; the word starts at the third character of a
            # monospace 24 px font (about 14.4 px a character).
            x = frame["x"] + int(left) + 8 + 5 * 14
            y = frame["y"] + (frame["height"] - inner_height) + int(top) + 18
            session.run("xdotool", "mousemove", str(x), str(y), "click", "3")
            time.sleep(1)
            # The first entry of the web view's menu is the first suggestion.
            send_keys(session, "Down", "Return")
            self.assertEqual(page.wait_until(
                "document.getElementById('letter').value !== 'I recieve ' && "
                "document.getElementById('letter').value"), "I receive ")


class WindowTitleTest(unittest.TestCase):
    def test_without_a_configured_title_the_window_shows_the_pages(self):
        with Session() as session, FixtureSite() as site:
            with open(os.path.join(SITE, "browser.html"), "rb") as f:
                body = f.read()

            def slow_first_page(handler):
                time.sleep(3)
                handler.send_body(200, body, "text/html")
            site.routes["/browser.html"] = slow_first_page
            page = PageDriver(site)
            app = App(session, PROGRAM)
            self.addCleanup(app.stop)
            window = app.wait_for_window()[0]
            self.assertEqual(app.title(window), "Harlune")
            main = page.wait_ready(href_contains="browser.html")
            wait_for_title(app, window, PAGE_TITLE)
            # What the page does to its title, then what the window shows.
            for script, title in (("document.title = 'Inbox (3)'", "Inbox (3)"),
                                  ("document.title = '招聘 — Jobs'", "招聘 — Jobs"),
                                  ("document.title = ''", "招聘 — Jobs")):
                page.run(script + "; return 1;")
                time.sleep(0.3)
                wait_for_title(app, window, title)
            # A window the page opens shows its page's title, or the host it was opened for when
            # the page has none: never an empty title.
            site.routes["/untitled.html"] = lambda handler: handler.send_body(
                200, b"<!doctype html><p>A page without a title</p>", "text/html")
            page.send("window.open('/browser.html', '_blank', 'width=400,height=300');")
            page.wait_ready(href_contains="browser.html")
            popup = next(w for w in app.wait_for_window(count=2) if w != window)
            wait_for_title(app, popup, PAGE_TITLE)
            page.use(main)
            page.send("window.open('/untitled.html', '_blank', 'width=400,height=300');")
            untitled = next(w for w in app.wait_for_window(count=3) if w not in (window, popup))
            wait_for_title(app, untitled, "127.0.0.1")


class LoadErrorTest(unittest.TestCase):
    def test_each_failure_shows_the_programs_page_in_the_locales_language(self):
        # In order: language, whether the network is up (the private network has no route
        # anywhere until the test gives it a default one), address, the page's headline (the
        # window's title).
        cases = [
            ("C.UTF-8", False, DOWN_PAGE, "The site is not answering"),
            ("C.UTF-8", False, "http://10.255.255.1/", "You are offline"),
            ("C.UTF-8", False, "http://no-such-host.invalid/", "You are offline"),
            # This build accepts no self-signed certificate.
            ("C.UTF-8", False, "https://127.0.0.1:18644/browser.html", "Connection not secure"),
            ("C.UTF-8", True, "http://no-such-host.invalid/", "Site not found"),
            ("zh_CN.UTF-8", True, DOWN_PAGE, "网站没有响应"),
            ("zh_TW.UTF-8", True, "http://no-such-host.invalid/", "找不到网站"),
        ]
        with Session() as session, FixtureSite() as site:
            app = language = None
            network = False
            for case_language, case_network, address, headline in cases:
                if case_language != language:
                    if app:
                        app.stop()
                    language = case_language
                    page, app, window = start_page(self, session, site, language)
                if case_network and not network:
                    subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
                    network = True
                page.send(f"location.href = '{address}';")
                wait_for_title(app, window, headline)
                press_keys(session, window, "ctrl+shift+h")
                page.wait_ready(href_contains="browser.html")
                wait_for_title(app, window, PAGE_TITLE)

    def test_try_again_and_the_network_coming_back_load_the_page(self):
        with Session() as session, FixtureSite() as site:
            page, app, window = start_page(self, session, site)
            page.send(f"location.href = '{DOWN_PAGE}';")
            wait_for_title(app, window, "The site is not answering", timeout=90)
            # "Try again" has the focus.
            server = self.serve_down_port()
            press_keys(session, window, "Return")
            wait_for_title(app, window, PAGE_TITLE, timeout=90)
            server.kill()
            server.wait()
            press_keys(session, window, "ctrl+r")
            wait_for_title(app, window, "The site is not answering", timeout=90)
            # Failing again and again piles nothing up: the window keeps answering.
            for _ in range(10):
                send_keys(session, *["Return"] * 20)
            wait_for_title(app, window, "The site is not answering", timeout=90)
            with FixtureSite(http_port=DOWN_PORT, https_port=None) as back:
                back_page = PageDriver(back)
                # Until the network is back, the page stays the failure's.
                keeps_holding("the load-error page", lambda: app.title(window), 1,
                              lambda title: title == "The site is not answering")
                # The desktop's network monitor reports the network back.
                subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
                back_page.wait_ready(timeout=90, href_contains="browser.html")
                wait_for_title(app, window, PAGE_TITLE, timeout=90)
                # The failures left no trace in the history: the start page, then this one.
                self.assertEqual(back_page.run("return history.length;"), 2)

    def serve_down_port(self):
        """The fixture site on DOWN_PORT in a process of its own, so that killing it closes every
        connection with it."""
        server = subprocess.Popen(
            ["/usr/bin/python3", "-m", "http.server", str(DOWN_PORT), "--bind", "127.0.0.1",
             "--directory", SITE], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(server.kill)
        wait_for("the server on the port", lambda: subprocess.run(
            ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", DOWN_PAGE],
            capture_output=True, text=True).stdout, lambda code: code == "200", timeout=10)
        return server


if __name__ == "__main__":
    unittest.main()
