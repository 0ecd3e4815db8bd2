"""A file dragged from another program onto the page reaches the page when enable_drag_drop is on:
a file input under the pointer receives it, and the page's drop handler reads it from
event.dataTransfer (files, items and the "Files" type, as in a browser). With it off, nothing
reaches the page. The page gets the regular files of a drop, byte for byte, whatever their number
and size, and nothing else (a file gone after the drop fails to read); only the top-level page, only
in that drop; a drop whose files do not answer still comes, without them."""
import contextlib
import ctypes
import hashlib
import os
import signal
import time
import unittest

from harness import processes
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

# For each drop: the name, type, size and SHA-256 of each file it carried; a file the page cannot
# read is recorded with the error's name instead.
DROP_DIGESTS = """
document.body.innerHTML = '';
document.body.style.minHeight = '100vh';
window.received = [];
const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, '0')).join('');
const digest = async (file) => {
  try { return hex(await crypto.subtle.digest('SHA-256', await file.arrayBuffer())); }
  catch (error) { return error.name; }
};
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  const files = [...event.dataTransfer.files];
  received.push(await Promise.all(files.map(async (f) => [f.name, f.type, f.size, await digest(f)])));
});
"""
# For each drop: how many files, their total size, and for the first and the last the name, size
# and the text of their first and last bytes, read as slices (a 4 GiB file is not read whole).
DROP_SUMMARY = """
document.body.innerHTML = '';
document.body.style.minHeight = '100vh';
window.received = [];
const ends = async (f) => [f.name, f.size, await f.slice(0, 16).text(), await f.slice(Math.max(0, f.size - 16)).text()];
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', async (event) => {
  event.preventDefault();
  const files = [...event.dataTransfer.files];
  const total = files.reduce((sum, f) => sum + f.size, 0);
  received.push([files.length, total, files.length ? [await ends(files[0]), await ends(files.at(-1))] : []]);
});
"""


def drop_files(session, target, paths, arrived):
    """Drags `paths` from a drag source of another program onto the window `target`; gives what
    `arrived()` gives once the drop is through. The source stays until then, as a file manager
    does: it is told when the drop is done."""
    source = session.start_drag_source(*paths)
    try:
        window = int(wait_for("the drag source", lambda: session.run(
            "xdotool", "search", "--onlyvisible", "--name", "^drag source$").stdout.split())[0])
        drag(session, window, target)
        return arrived()
    finally:
        processes.stop(source)


@contextlib.contextmanager
def unanswered_opens(path):
    """Until the block ends, opening `path` waits, as on a file system that does not answer: a
    fanotify listener (root may set one) asks to be asked before every open and never answers."""
    libc = ctypes.CDLL(None, use_errno=True)
    libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int, ctypes.c_char_p]
    fan_class_content, fan_cloexec, fan_mark_add, fan_open_perm, at_fdcwd = 0x4, 0x1, 0x1, 0x10000, -100
    listener = libc.fanotify_init(fan_class_content | fan_cloexec, os.O_RDONLY)
    if listener < 0 or libc.fanotify_mark(listener, fan_mark_add, fan_open_perm, at_fdcwd, path.encode()) < 0:
        raise OSError(ctypes.get_errno(), "fanotify")
    try:
        yield
    finally:
        # The waiting opens go on once the listener is gone.
        os.close(listener)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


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

    def test_a_drop_gives_the_page_its_regular_files_byte_for_byte_and_leaves_out_the_rest(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            folder = os.path.join(session.home, "dropped")
            os.mkdir(folder)
            every_byte = bytes(range(256)) * 4096
            # (name, what it is, whether the page gets it)
            cases = (("every-byte.bin", every_byte, True),
                     ("empty.txt", b"", True),
                     ("pipe", "fifo", False),
                     ("folder", "folder", False),
                     ("gone.txt", "deleted", False),
                     ("cv.pdf", b"the cv", True))
            paths = []
            for name, what, _ in cases:
                path = os.path.join(folder, name)
                paths.append(path)
                if what == "fifo":
                    os.mkfifo(path)
                elif what == "folder":
                    os.mkdir(path)
                else:
                    with open(path, "wb") as f:
                        f.write(b"" if what == "deleted" else what)
            # The engine's type, by the name's extension.
            types = {".bin": "", ".txt": "text/plain", ".pdf": "application/pdf"}
            expected = [[name, types[os.path.splitext(name)[1]], len(what), sha256(what)]
                        for name, what, given in cases if given]
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                page.run(DROP_DIGESTS)
                # Gone before the drag, though the drag source still offers it: the drop leaves it out.
                os.remove(paths[4])
                received = drop_files(session, main, paths, lambda: page.wait_until("received.length && received"))
                self.assertEqual(received, [expected])
                # A drop of nothing the page may get: its drop comes, without files, and not with
                # the earlier drop's files.
                self.assertEqual(drop_files(session, main, [paths[2], paths[3], paths[4]],
                                            lambda: page.wait_until("received.length > 1 && received")),
                                 [expected, []])
                self.assertIsNone(app.process.poll())

    def test_a_file_gone_after_its_drop_fails_to_read_and_the_others_still_read(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            gone, kept = os.path.join(session.home, "gone.txt"), os.path.join(session.home, "kept.txt")
            for path in (gone, kept):
                with open(path, "w") as f:
                    f.write("text")

            def remove(handler):
                os.remove(gone)
                handler.send_body(200, b"", "text/plain")
            site.routes["/remove"] = remove
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                # The page's drop handler has the file removed before it reads any.
                page.run("""
                    document.body.style.minHeight = '100vh';
                    window.received = [];
                    document.addEventListener('dragover', (event) => event.preventDefault());
                    document.addEventListener('drop', async (event) => {
                      event.preventDefault();
                      const files = [...event.dataTransfer.files];
                      await fetch('/remove');
                      received.push(await Promise.all(files.map((f) => f.text().then((t) => [f.name, t],
                                                                                      (e) => [f.name, e.name]))));
                    });
                """)
                received = drop_files(session, main, [gone, kept],
                                      lambda: page.wait_until("received.length && received"))
                # As in a browser: the read of the file that is gone fails with NotFoundError.
                self.assertEqual(received, [[["gone.txt", "NotFoundError"], ["kept.txt", "text"]]])
                self.assertIsNone(app.process.poll())

    def test_files_dropped_on_a_frame_reach_neither_the_frame_nor_a_later_drop(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            cv, folder = os.path.join(session.home, "cv.pdf"), os.path.join(session.home, "folder")
            with open(cv, "w") as f:
                f.write("the cv")
            os.mkdir(folder)
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                page.run(DROP_SUMMARY)
                # A frame over the whole page that takes drops itself.
                page.run("""
                    const frame = document.createElement('iframe');
                    frame.style = 'position:fixed;left:0;top:0;width:100vw;height:100vh;border:0';
                    frame.srcdoc = '<body style="min-height:100vh">frame</body>';
                    window.inFrame = [];
                    await new Promise((loaded) => { frame.onload = loaded; document.body.append(frame); });
                    const inner = frame.contentDocument;
                    inner.addEventListener('dragover', (event) => event.preventDefault());
                    inner.addEventListener('drop', (event) => {
                      event.preventDefault();
                      inFrame.push(event.dataTransfer.files.length);
                    });
                    window.frame = frame;
                """)
                in_frame = drop_files(session, main, [cv], lambda: page.wait_until("inFrame.length && inFrame"))
                self.assertEqual(in_frame, [0])
                # Then a drop on the page itself that brings no files of its own gets none.
                page.run("frame.remove();")
                received = drop_files(session, main, [folder], lambda: page.wait_until("received.length && received"))
                self.assertEqual(received, [[0, 0, []]])

    def test_a_drop_from_a_file_system_that_does_not_answer_comes_without_its_files(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            slow, cv = os.path.join(session.home, "slow.txt"), os.path.join(session.home, "cv.pdf")
            for path, text in ((slow, "slow"), (cv, "the cv")):
                with open(path, "w") as f:
                    f.write(text)
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                page.run(DROP_SUMMARY)
                with unanswered_opens(slow):
                    # The drop still comes, once the program stops waiting for the files.
                    self.assertEqual(drop_files(session, main, [slow, cv],
                                                lambda: page.wait_until("received.length && received")),
                                     [[0, 0, []]])
                    # The window takes the next drop as usual, the unanswered open still waiting.
                    cv_ends = ["cv.pdf", 6, "the cv", "the cv"]
                    self.assertEqual(drop_files(session, main, [cv],
                                                lambda: page.wait_until("received.length > 1 && received[1]")),
                                     [1, 6, [cv_ends] * 2])
                    # Nor does the open that still waits hold up the program's end.
                    processes.stop(app.process, timeout=20)
                    self.assertNotEqual(app.process.returncode, -signal.SIGKILL, app.stderr())

    def test_a_big_drop_reaches_the_page_and_the_program_stays_answering(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            # 4 GiB that take no disk: a sparse file with text at both ends.
            big = os.path.join(session.home, "big.bin")
            with open(big, "wb") as f:
                f.write(b"the first bytes.")
                f.seek(4 * 1024 ** 3 - 16)
                f.write(b"the last bytes..")
            many = os.path.join(session.home, "many")
            os.mkdir(many)
            small = []
            for index in range(10000):
                small.append(os.path.join(many, f"{index:05}.txt"))
                with open(small[-1], "w") as f:
                    f.write(f"file {index:05}")
            with App(session, program("basic")) as app:
                page.wait_ready()
                main = app.wait_for_window()[0]
                page.run(DROP_SUMMARY)
                # (what is dropped, what the page's drop carries)
                big_ends = ["big.bin", 4 * 1024 ** 3, "the first bytes.", "the last bytes.."]
                drops = (([big], [1, 4 * 1024 ** 3, [big_ends] * 2]),
                         (small, [10000, 10 * 10000, [["00000.txt", 10, "file 00000", "file 00000"],
                                                      ["09999.txt", 10, "file 09999", "file 09999"]]]))
                for count, (paths, expected) in enumerate(drops, start=1):
                    arrived = lambda: page.wait_until(f"received.length >= {count} && received[{count - 1}]",
                                                      timeout=120)
                    self.assertEqual(drop_files(session, main, paths, arrived), expected)
                # Still answering, in the page and in the window.
                self.assertEqual(page.run("return document.readyState;"), "complete")
                self.assertIsNone(app.process.poll())


if __name__ == "__main__":
    unittest.main()
