"""A file dragged from another program onto the page reaches the page's drop handler when
enable_drag_drop is on, and nothing reaches it when it is off. (Under this harness the engine hands
the page the drop with its address list; the file list itself is not checked here.)"""
import os
import time
import unittest

from harness.app import App, program
from harness.desktop import drag
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

# A page that takes drops: for each, the kinds of data it carried and the files among them.
TAKE_DROPS = """
window.drops = [];
document.body.style.minHeight = '100vh';
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  const files = [...event.dataTransfer.files];
  drops.push({types: [...event.dataTransfer.types],
              files: await Promise.all(files.map(async (f) => [f.name, await f.text()]))});
});
"""


class DragDropTest(unittest.TestCase):
    def test_a_file_dragged_from_another_program_reaches_the_page_only_when_drag_and_drop_is_on(self):
        # (test build, whether the page receives the drop)
        cases = (("basic", True), ("nodrop", False))
        for build, expected in cases:
            with self.subTest(build=build), Session() as session, FixtureSite() as site:
                page = PageDriver(site)
                cv = os.path.join(session.home, "cv.pdf")
                with open(cv, "w") as f:
                    f.write("the cv")
                with App(session, program(build)) as app:
                    page.wait_ready()
                    main = app.wait_for_window()[0]
                    page.run(TAKE_DROPS)
                    session.start_drag_source(cv)
                    source = int(wait_for("the drag source", lambda: session.run(
                        "xdotool", "search", "--onlyvisible", "--name", "^drag source$").stdout.split())[0])
                    drag(session, source, main)
                    if expected:
                        drops = page.wait_until("drops.length && drops")
                        self.assertEqual(len(drops), 1)
                        self.assertIn("text/uri-list", drops[0]["types"])
                    else:
                        time.sleep(2)
                        self.assertEqual(page.run("return drops;"), [])
                        # The page stays where it was.
                        self.assertIn("basic.html", page.run("return location.href;"))


if __name__ == "__main__":
    unittest.main()
