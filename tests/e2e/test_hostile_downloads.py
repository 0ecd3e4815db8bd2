"""Downloads against hostile pages and servers, and on a new account: the web view's own downloads
take the program's path, a file behind the sign-in is fetched with the page's session, hundreds of
hung downloads leave the program working, and a home without ~/.config starts."""
import contextlib
import json
import os
import resource
import shutil
import socket
import stat
import tempfile
import unittest
import urllib.parse

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import HTTPS, FixtureSite
from harness.session import Session
from harness.wait import wait_for

PROGRAM = program("downloads")
# A server that takes connections and never answers (on another host name than the site).
HUNG_PORT = 18670
USER_AGENT = "Mozilla/5.0 (X11; Linux x86_64) HarluneE2E/1.0"
START = "Start downloading~"
SUCCESS = "Download successful, saved to download directory~"
PRODUCT = "Harlunedownloads"


def attachment(handler):
    """Answers with the query's `name` as the attachment's file name, and the name as the body."""
    name = urllib.parse.parse_qs(urllib.parse.urlsplit(handler.path).query).get("name", [""])[0]
    handler.send_body(200, f"saved as {name!r}".encode(), "application/octet-stream",
                      {"Content-Disposition": f'attachment; filename="{name}"'})


def posted_attachment(handler, body):
    handler.send_body(200, b"posted " + body, "application/octet-stream",
                      {"Content-Disposition": 'attachment; filename="posted.txt"'})


@contextlib.contextmanager
def open_files_soft_limit(soft):
    """Starts what is started inside with that soft limit of open files (the test's own is put back
    at once)."""
    before = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (soft, before[1]))
    try:
        yield before[1]
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, before)


def limits_of(pid):
    with open(f"/proc/{pid}/limits") as f:
        fields = next(line for line in f if line.startswith("Max open files")).split()
    return int(fields[3]), int(fields[4])


def start_in_home(session, home):
    """Starts the program as an account whose home is `home`, with no XDG folders set."""
    account = {key: value for key, value in session.env.items()
               if key not in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME")}
    account["HOME"] = home
    shared = session.env
    session.env = account
    try:
        return App(session, PROGRAM)
    finally:
        session.env = shared


class HostileDownloadsTest(unittest.TestCase):
    def test_the_web_views_own_downloads_take_the_programs_path_and_never_replace_a_file(self):
        long_name = "n" * 251 + ".pdf"  # 255 bytes: the longest name the file system takes
        cases = [
            # the attachment's file name, what it is saved as (None: one of the unnamed ones)
            ("report.pdf", "report-1.pdf"),
            ("../x", "x"),
            ("a/b.txt", "b.txt"),
            ("", None),
            ("..", None),
            (long_name, long_name),
            ("m" * 300 + ".pdf", "m" * 251 + ".pdf"),
        ]
        with Session() as session, FixtureSite() as site:
            site.routes["/attachment"] = attachment
            site.post_routes["/posted"] = posted_attachment
            page = PageDriver(site)
            with open(os.path.join(session.downloads, "report.pdf"), "w") as kept:
                kept.write("kept")
            home_before = set(os.listdir(session.home))
            with App(session, PROGRAM) as app:
                page.wait_ready()
                urls = [f"/attachment?name={urllib.parse.quote(name)}" for name, _ in cases]
                page.run(f"""
                    for (const url of {json.dumps(urls)}) {{
                      const frame = document.createElement('iframe');
                      frame.src = url;
                      document.body.appendChild(frame);
                    }}
                    // A form's answer: only the web view's own request can carry its body.
                    const frame = document.createElement('iframe');
                    frame.name = 'target';
                    document.body.appendChild(frame);
                    const form = document.createElement('form');
                    form.method = 'post';
                    form.action = '/posted';
                    form.target = 'target';
                    form.innerHTML = '<input name="field" value="from the form">';
                    document.body.appendChild(form);
                    form.submit();
                """)
                count = len(cases) + 1
                toasts = page.wait_until(
                    f"seenToasts.filter((t) => t === {json.dumps(SUCCESS)}).length === {count} && seenToasts",
                    timeout=60)
                self.assertEqual(toasts.count(START), count)
                saved = set(os.listdir(session.downloads))
                named = {name for _, name in cases if name}
                unnamed = saved - named - {"report.pdf", "posted.txt"}
                self.assertEqual(unnamed, {"attachment", "attachment-1"}, saved)
                self.assertEqual(saved, named | unnamed | {"report.pdf", "posted.txt"})

                def content(name):
                    with open(os.path.join(session.downloads, name), "rb") as f:
                        return f.read()
                self.assertEqual(content("report.pdf"), b"kept")
                self.assertEqual(content("report-1.pdf"), b"saved as 'report.pdf'")
                self.assertEqual(content(long_name), f"saved as {long_name!r}".encode())
                self.assertEqual(content("posted.txt"), b"posted field=from+the+form")
                self.assertEqual({content(name) for name in unnamed}, {b"saved as ''", b"saved as '..'"})
                # No file was saved beside the Downloads folder.
                new_files = {name for name in set(os.listdir(session.home)) - home_before
                             if os.path.isfile(os.path.join(session.home, name))
                             and not name.endswith("-stderr.log")}
                self.assertEqual(new_files, set())
                self.assertIsNone(app.process.poll())

    def test_a_file_behind_the_sign_in_is_fetched_with_the_pages_session(self):
        with Session() as session, FixtureSite() as site:
            seen = []

            def sign_in(handler):
                handler.send_body(204, b"", "text/plain",
                                  {"Set-Cookie": "sid=s3cret; Path=/; Secure; HttpOnly"})

            def private_file(handler):
                seen.append({"cookie": handler.headers.get("Cookie"),
                             "agent": handler.headers.get("User-Agent")})
                signed_in = "sid=s3cret" in (handler.headers.get("Cookie") or "")
                handler.send_body(200, b"the file" if signed_in else b"<html>sign in</html>",
                                  "application/pdf" if signed_in else "text/html")

            site.routes["/sign-in"] = sign_in
            site.routes["/private/cv.pdf"] = private_file
            page = PageDriver(site)
            with App(session, PROGRAM):
                page.wait_ready()
                # The cookie is HttpOnly: the page cannot read it, only the web view's store has it.
                self.assertEqual(page.run("await fetch('/sign-in'); return document.cookie;"), "")
                self.assertIsNone(page.run(
                    "return await window.__SHELL__.invoke('download_file', {params: "
                    f"{{url: '{HTTPS}/private/cv.pdf', filename: 'cv.pdf', language: 'en'}}}});"))
                with open(os.path.join(session.downloads, "cv.pdf"), "rb") as f:
                    self.assertEqual(f.read(), b"the file")
                self.assertEqual(seen, [{"cookie": "sid=s3cret", "agent": USER_AGENT}])

    def test_hundreds_of_hung_downloads_leave_commands_and_new_downloads_working(self):
        hung = socket.socket()
        hung.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        hung.bind(("127.0.0.1", HUNG_PORT))
        hung.listen(1024)  # connections wait in the backlog, never accepted
        self.addCleanup(hung.close)
        with Session() as session, FixtureSite() as site:
            site.routes["/file.bin"] = lambda handler: handler.send_body(
                200, b"x" * 100000, "application/octet-stream")
            page = PageDriver(site)
            # A desktop's usual soft limit, lowered further so that unbounded downloads would reach it.
            with open_files_soft_limit(256) as hard:
                app = App(session, PROGRAM)
            with app:
                page.wait_ready()
                pid = app.process.pid
                self.assertEqual(limits_of(pid), (hard, hard))
                page.run("""
                    for (let i = 0; i < 400; i++) {
                      window.__SHELL__.invoke('download_file', {params:
                          {url: `http://localhost:%d/hung-${i}.bin`, filename: `hung-${i}.bin`}})
                        .catch(() => {});
                    }""" % HUNG_PORT)
                # Only a few per server are running; the rest wait without a thread or a descriptor.
                wait_for("six connections to the hung server", self.hung_connections, until=lambda n: n >= 6)
                threads = len(os.listdir(f"/proc/{pid}/task"))
                descriptors = len(os.listdir(f"/proc/{pid}/fd"))
                self.assertLess(threads, 100)
                self.assertLess(descriptors, 200)
                self.assertIsNone(page.run(
                    "return await window.__SHELL__.invoke('update_theme_mode', {mode: 'light'});"))
                self.assertIsNone(page.run(
                    "return await window.__SHELL__.invoke('download_file', {params: "
                    f"{{url: '{HTTPS}/file.bin', filename: 'good.bin'}}}});"))
                self.assertEqual(os.path.getsize(os.path.join(session.downloads, "good.bin")), 100000)
                self.assertFalse(any(name.startswith("hung-") for name in os.listdir(session.downloads)))
                self.assertIsNone(app.process.poll())

    @staticmethod
    def hung_connections():
        with open("/proc/net/tcp") as f:
            port = f"{HUNG_PORT:04X}"
            # Established connections whose local end is the hung server's port.
            return sum(1 for line in f if line.split()[1].endswith(":" + port) and line.split()[3] == "01")

    def test_a_new_accounts_home_without_config_starts_and_saves_downloads(self):
        with Session() as session, FixtureSite() as site:
            site.routes["/attachment"] = attachment
            site.routes["/file.bin"] = lambda handler: handler.send_body(200, b"file", "application/pdf")
            page = PageDriver(site)
            fresh = tempfile.mkdtemp(prefix="selo-e2e-fresh-")
            self.addCleanup(shutil.rmtree, fresh, True)
            with start_in_home(session, fresh):
                page.wait_ready()
                data_dir = os.path.join(fresh, ".config", PRODUCT)
                for created in (os.path.join(fresh, ".config"), data_dir):
                    self.assertEqual(stat.S_IMODE(os.stat(created).st_mode), 0o700, created)
                self.assertIsNone(page.run(
                    "return await window.__SHELL__.invoke('download_file', {params: "
                    f"{{url: '{HTTPS}/file.bin', filename: 'cv.pdf'}}}});"))
                page.run("const frame = document.createElement('iframe');"
                         "frame.src = '/attachment?name=letter.pdf'; document.body.appendChild(frame);")
                downloads = os.path.join(fresh, "Downloads")
                wait_for("the attachment", lambda: os.path.exists(os.path.join(downloads, "letter.pdf")))
                self.assertEqual(sorted(os.listdir(downloads)), ["cv.pdf", "letter.pdf"])
                self.assertFalse(os.path.exists(os.path.join(fresh, "letter.pdf")))

            # A parent that cannot hold the folder is still a fatal error.
            blocked = tempfile.mkdtemp(prefix="selo-e2e-blocked-")
            self.addCleanup(shutil.rmtree, blocked, True)
            with open(os.path.join(blocked, ".config"), "w"):
                pass
            with start_in_home(session, blocked) as app:
                self.assertNotEqual(app.process.wait(timeout=60), 0)
                self.assertIn(f"Can't create dir {blocked}/.config/{PRODUCT}", app.stderr())


if __name__ == "__main__":
    unittest.main()
