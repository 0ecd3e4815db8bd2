"""A download that takes a while shows its progress in a toast of the main window's page, and the
success toast offers to show the saved file in its folder: through the desktop's file manager with
the file selected, or, without one, by opening the folder."""
import json
import os
import time
import unittest

from harness.app import App, program
from harness.desktop import click_in_page
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

CHUNKS = 12
CHUNK = b"x" * 1000
PAUSE = 0.15  # about 1.8 s in all

# Every text a progress toast of the page shows, in order: each update replaces the toast's text.
WATCH_TOASTS = """
window.toastTexts = [];
const isToast = (node) => node.nodeType === 1 && node.style.zIndex === '999999';
new MutationObserver((changes) => {
  for (const change of changes) {
    const toasts = isToast(change.target) ? [change.target] : [...change.addedNodes].filter(isToast);
    for (const toast of toasts) toastTexts.push(toast.firstChild ? toast.firstChild.textContent : '');
  }
}).observe(document.body, {childList: true, subtree: true});
"""


def slow_body(with_length, attachment=False):
    def answer(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        if attachment:
            handler.send_header("Content-Disposition", 'attachment; filename="attached.bin"')
        if with_length:
            handler.send_header("Content-Length", str(CHUNKS * len(CHUNK)))
        else:
            handler.send_header("Connection", "close")
        handler.end_headers()
        for _ in range(CHUNKS):
            time.sleep(PAUSE)
            handler.wfile.write(CHUNK)
            handler.wfile.flush()
        if not with_length:
            handler.close_connection = True
    return answer


def click_newest_action(session, app, page):
    """The person clicks the button of the newest toast that offers one."""
    page.run("""
        const buttons = [...document.querySelectorAll('body > div > button')];
        buttons.forEach((button) => button.removeAttribute('id'));
        buttons.at(-1).id = 'newest-action';""")
    click_in_page(session, app, app.wait_for_window()[0], page, "#newest-action")


class DownloadProgressTest(unittest.TestCase):
    def test_slow_downloads_show_progress_and_the_saved_file_can_be_shown_in_its_folder(self):
        with Session() as session, FixtureSite() as site:
            file_manager = session.start_file_manager()
            site.routes["/sized"] = slow_body(with_length=True)
            site.routes["/unsized"] = slow_body(with_length=False)
            site.routes["/attached"] = slow_body(with_length=True, attachment=True)
            page = PageDriver(site)
            with App(session, program("downloads")) as app:
                page.wait_ready()
                page.run(WATCH_TOASTS)
                # (how the download starts, the saved name, what the progress toasts end with)
                cases = (
                    ("window.__SHELL__.invoke('download_file', {params: {url: location.origin + '/sized',"
                     " filename: 'sized.bin', language: 'en-US'}})", "sized.bin", "%"),
                    ("window.__SHELL__.invoke('download_file', {params: {url: location.origin + '/unsized',"
                     " filename: 'unsized.bin', language: 'en-US'}})", "unsized.bin", "KB"),
                    ("(() => { const f = document.createElement('iframe'); f.src = '/attached';"
                     " document.body.append(f); })()", "attached.bin", "%"),
                )
                for start, name, unit in cases:
                    with self.subTest(name=name):
                        started = time.monotonic()
                        page.run(f"toastTexts.length = 0; {start};")
                        saved = os.path.join(session.downloads, name)
                        wait_for(f"{name} saved", lambda: os.path.exists(saved), timeout=120)
                        texts = page.wait_until(
                            "toastTexts.some((t) => t.startsWith('Download successful')) && toastTexts",
                            timeout=120)
                        took = time.monotonic() - started
                        progress = [t for t in texts if t.startswith("Downloading")]
                        self.assertTrue(progress and all(t.endswith(unit) for t in progress), texts)
                        # At most four reports a second, however long a busy machine made it take.
                        self.assertLessEqual(len(progress), 4 * took + 1, (took, texts))
                        self.assertEqual(os.path.getsize(saved), CHUNKS * len(CHUNK))
                        # The progress toast is gone; the success toast carries the button.
                        self.assertEqual(page.run("""
                            return [...document.querySelectorAll('body > div')]
                              .filter((n) => n.style.zIndex === '999999')
                              .filter((n) => n.textContent.startsWith('Downloading')).length;"""), 0)
                        before = len(file_manager.entries())
                        click_newest_action(session, app, page)
                        shown = file_manager.wait_for_count(before + 1, timeout=60)
                        self.assertEqual(shown[-1], {"method": "ShowItems",
                                                     "uris": ["file://" + saved]})

    def test_without_a_file_manager_the_downloads_folder_is_opened(self):
        with Session() as session, FixtureSite() as site:
            site.routes["/quick"] = lambda handler: handler.send_body(200, b"quick", "text/plain")
            page = PageDriver(site)
            with App(session, program("downloads")) as app:
                page.wait_ready()
                page.run("""await window.__SHELL__.invoke('download_file', {params: {
                    url: location.origin + '/quick', filename: 'quick.txt', language: 'en-US'}});""")
                click_newest_action(session, app, page)
                opened = wait_for("the folder opened", session.opened_urls.entries)
                # The desktop hands a local folder to its handler as a path.
                self.assertEqual(opened, [{"url": session.downloads}])

    def test_the_folder_opens_only_once_for_each_click_of_the_person_on_the_toast(self):
        with Session() as session, FixtureSite() as site:
            file_manager = session.start_file_manager()
            site.routes["/quick"] = lambda handler: handler.send_body(200, b"quick", "text/plain")
            page = PageDriver(site)
            with App(session, program("downloads")) as app:
                page.wait_ready()
                page.run("""await window.__SHELL__.invoke('download_file', {params: {
                    url: location.origin + '/quick', filename: 'quick.txt', language: 'en-US'}});""")
                # The page reads the token off the button and tries everything a script can: the
                # call itself, 50 times, the button's click() and made-up click events.
                tried = page.run("""
                    const button = document.querySelector('body > div > button');
                    const call = button.getAttribute('data-selo-clicked-call');
                    const {download} = JSON.parse(call).args;
                    const outcomes = await Promise.all(Array.from({length: 50}, () =>
                        window.__SHELL__.invoke('show_download_in_folder', {download})
                          .then(() => 'opened', (e) => String((e && e.message) || e))));
                    button.click();
                    button.dispatchEvent(new MouseEvent('click', {bubbles: true}));
                    const made = document.createElement('b');
                    made.setAttribute('data-selo-clicked-call', call);
                    document.body.append(made);
                    made.click();
                    return [...new Set(outcomes)];""")
                self.assertEqual(tried, ["show_download_in_folder not allowed on window selo, URL: "
                                         f"{page.run('return location.href;')}"])
                # One click of the person opens the folder once; the page's attempts before it
                # opened nothing.
                click_newest_action(session, app, page)
                saved = os.path.join(session.downloads, "quick.txt")
                self.assertEqual(file_manager.wait_for_count(1),
                                 [{"method": "ShowItems", "uris": ["file://" + saved]}])
                # A second click, a second time.
                click_newest_action(session, app, page)
                self.assertEqual(len(file_manager.wait_for_count(2)), 2)
                self.assertEqual(session.opened_urls.entries(), [])
                app.running()


if __name__ == "__main__":
    unittest.main()
