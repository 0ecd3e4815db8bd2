"""File inputs: the GTK file chooser picks the files the page receives, one chooser at a time, and
none opens without the person's gesture."""
import os
import time
import unittest

from harness.app import App, program
from harness.desktop import press_keys, send_keys
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

# A file input that records what it receives: names, sizes and texts.
ADD_INPUT = """
document.body.innerHTML = '';
const input = document.createElement('input');
input.type = 'file';
input.id = 'upload';
input.multiple = %s;
input.accept = %s;
document.body.append(input);
window.received = null;
window.chooserRequests = 0;
input.addEventListener('change', async () => {
  received = await Promise.all([...input.files].map(async (f) => [f.name, await f.text()]));
});
input.addEventListener('cancel', () => { received = 'cancelled'; });
input.focus();
"""


def choosers(session):
    found = session.run("xdotool", "search", "--onlyvisible", "--name", "^Upload Files?$")
    return [int(w) for w in found.stdout.split()]


class UploadsTest(unittest.TestCase):
    def test_the_file_chooser_hands_the_chosen_file_to_the_page(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            folder = os.path.join(session.home, "documents")
            os.makedirs(folder)
            for name in ("cv.pdf", "letter.txt"):
                with open(os.path.join(folder, name), "w") as f:
                    f.write(f"contents of {name}")
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                # (multiple, accept, the chooser's title, the file typed, what the page gets)
                cases = (
                    ("false", "'.pdf,application/pdf'", "Upload File", "cv.pdf",
                     [["cv.pdf", "contents of cv.pdf"]]),
                    ("true", "''", "Upload Files", "letter.txt",
                     [["letter.txt", "contents of letter.txt"]]),
                    ("false", "''", "Upload File", None, "cancelled"),
                )
                for multiple, accept, title, typed, expected in cases:
                    with self.subTest(typed=typed, multiple=multiple):
                        page.run(ADD_INPUT % (multiple, accept))
                        # Script alone opens no chooser: a click needs the person's gesture.
                        page.run("document.getElementById('upload').click();")
                        time.sleep(0.5)
                        self.assertEqual(choosers(session), [])
                        press_keys(session, main, "space")
                        chooser = wait_for("the file chooser", lambda: choosers(session))[0]
                        self.assertEqual(app.title(chooser), title)
                        # The chooser builds its folder view after it is mapped; keys typed
                        # before that are lost.
                        time.sleep(1)
                        if typed is None:
                            press_keys(session, chooser, "Escape")
                        else:
                            press_keys(session, chooser, "ctrl+l")
                            time.sleep(0.5)
                            session.run("xdotool", "type", "--delay", "20",
                                        os.path.join(folder, typed))
                            # The entry looks the typed folder up before it takes Return.
                            time.sleep(1)
                            send_keys(session, "Return")
                        self.assertEqual(page.wait_until("received"), expected)
                        wait_for("the chooser closed", lambda: choosers(session), lambda found: found == [])

                # A page that asks again and again within one gesture gets one chooser.
                page.run(ADD_INPUT % ("false", "''") + """
                    input.addEventListener('keydown', () => { for (let i = 0; i < 20; i++) input.click(); });""")
                press_keys(session, main, "space")
                chooser = wait_for("the file chooser", lambda: choosers(session))[0]
                time.sleep(1)
                self.assertEqual(choosers(session), [chooser])
                press_keys(session, chooser, "Escape")
                wait_for("the chooser closed", lambda: choosers(session), lambda found: found == [])
                self.assertEqual(page.run("return 'answering';"), "answering")


if __name__ == "__main__":
    unittest.main()
