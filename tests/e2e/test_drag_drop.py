"""A file dragged from another program onto the page reaches the page when enable_drag_drop is on:
a file input under the pointer receives it, and the page's drop handler reads it from
event.dataTransfer (files, items and the "Files" type, as in a browser). With it off, nothing
reaches the page."""
import os
import time
import unittest

from harness.app import App, program
from harness.desktop import drag
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

# A file input over the whole page that records the files it receives, as an upload form's drop
# zone does.
FILE_INPUT_ZONE = """
document.body.innerHTML =
  '<input type="file" id="zone" style="position:fixed;left:0;top:0;width:100vw;height:100vh">';
window.received = [];
document.getElementById('zone').addEventListener('change', async (event) => {
  received.push(await Promise.all([...event.target.files].map(async (f) => [f.name, await f.text()])));
});
"""
# A page that takes drops itself: for each, whether "Files" is among its types, and the name,
# type and content of each file it carried, read from both files and items.
DROP_HANDLER = """
document.body.innerHTML = '';
document.body.style.minHeight = '100vh';
window.received = [];
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  const data = event.dataTransfer;
  const read = (files) => Promise.all(files.map(async (f) => [f.name, f.type, await f.text()]));
  const fromItems = [...data.items].filter((item) => item.kind === 'file').map((item) => item.getAsFile());
  received.push([data.types.includes('Files'), await read([...data.files]), await read(fromItems)]);
});
"""


class DragDropTest(unittest.TestCase):
    def test_a_file_dragged_from_another_program_reaches_the_page_only_when_drag_and_drop_is_on(self):
        # (test build, whether the page receives what is dropped)
        for build, on in (("basic", True), ("nodrop", False)):
            with self.subTest(build=build), Session() as session, FixtureSite() as site:
                page = PageDriver(site)
                cv = os.path.join(session.home, "cv.pdf")
                with open(cv, "w") as f:
                    f.write("the cv")
                with App(session, program(build)) as app:
                    page.wait_ready()
                    main = app.wait_for_window()[0]
                    session.start_drag_source(cv)
                    source = int(wait_for("the drag source", lambda: session.run(
                        "xdotool", "search", "--onlyvisible", "--name", "^drag source$").stdout.split())[0])
                    # (the page's set-up, what it receives from one drop when drag and drop is on)
                    dropped = ["cv.pdf", "application/pdf", "the cv"]
                    for setup, expected in ((FILE_INPUT_ZONE, [[["cv.pdf", "the cv"]]]),
                                            (DROP_HANDLER, [[True, [dropped], [dropped]]])):
                        page.run(setup)
                        drag(session, source, main)
                        if on:
                            self.assertEqual(page.wait_until("received.length && received"), expected)
                        else:
                            time.sleep(2)
                            self.assertEqual(page.run("return received;"), [])
                            # The page stays where it was.
                            self.assertIn("basic.html", page.run("return location.href;"))


if __name__ == "__main__":
    unittest.main()
