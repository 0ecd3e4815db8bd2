"""What a page can try through the services the program offers it, each tried as a page would: a mail
address that asks the mail client to attach a local file, notification icons that name local files,
and navigations of a web site's window into the program's own pages. None of it gets through, and
the program stays alive and answering."""
import base64
import contextlib
import json
import os
import unittest

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import HTTPS, HTTPS_PORT, FixtureSite
from harness.session import Session
from harness.wait import wait_for

PROGRAM = program("hostile")
ICON_NAME = "com.selo.e2e-hostile"
OTHER_SITE = f"https://localhost:{HTTPS_PORT}"
OWN_PAGE = "selo://localhost/index.html"
REFUSED = "Navigation to the program's own pages refused in a window of a web site: "
# A 1x1 PNG image.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")


@contextlib.contextmanager
def running_program(session, site):
    page = PageDriver(site)
    with App(session, PROGRAM) as app:
        app.wait_for_window()
        page.wait_ready(href_contains="basic.html")
        yield app, page


class PageAttacksTest(unittest.TestCase):
    def test_mail_reaches_the_mail_client_without_files_to_attach(self):
        with Session() as session, FixtureSite() as site, running_program(session, site) as (app, page):
            asked = ["mailto:hr@example.org?attach=/root/.ssh/id_rsa",
                     "mailto:hr@example.org?subject=Hi&ATTACHMENT=%2Fetc%2Fpasswd&body=CV",
                     "mailto:hr@example.org?%61ttach=/etc/shadow;Attachment=file:///etc/shadow"]
            page.run(f"""
                for (const url of {json.dumps(asked)}) await window.__SHELL__.openExternal(url);
                // A link the person clicks goes the same way.
                const link = document.createElement('a');
                link.href = 'mailto:hr@example.org?cc=boss@example.org&attach=/etc/passwd';
                document.body.append(link);
                link.click();""")
            # The desktop starts the handlers side by side: their order is not the calls'.
            handed = [entry["url"] for entry in session.opened_urls.wait_for_count(4)]
            self.assertEqual(sorted(handed), sorted(["mailto:hr@example.org", "mailto:hr@example.org?subject=Hi&body=CV",
                                                     "mailto:hr@example.org", "mailto:hr@example.org?cc=boss@example.org"]))
            app.running()

    def test_notification_icons_are_only_images_the_program_got_itself(self):
        with Session() as session, FixtureSite() as site:
            site.routes["/icon.png"] = lambda handler: handler.send_body(200, PNG, "image/png")
            site.routes["/page.png"] = lambda handler: handler.send_body(200, b"<!doctype html>", "image/png")
            site.routes["/huge.png"] = lambda handler: handler.send_body(200, PNG + bytes(1 << 20), "image/png")
            site.routes["/gone.png"] = lambda handler: handler.send_body(404, b"", "image/png")
            shown = session.start_notification_server()
            with running_program(session, site) as (app, page):
                # (icon the page names, whether the server gets an image of the program's own)
                cases = [
                    ("/etc/passwd", False),
                    ("file:///etc/passwd", False),
                    ("FILE:/etc/shadow", False),
                    (os.path.join(session.home, ".ssh", "id_rsa"), False),
                    ("dialog-warning", False),
                    ("smb://server/share/x.png", False),
                    ("javascript:alert(1)", False),
                    ("data:image/svg+xml;base64," + base64.b64encode(b"<svg/>").decode(), False),
                    (f"{HTTPS}/page.png", False),
                    (f"{HTTPS}/huge.png", False),
                    (f"{HTTPS}/gone.png", False),
                    ("data:image/png;base64," + base64.b64encode(PNG).decode(), True),
                    (f"{HTTPS}/icon.png", True),
                    (f"{OTHER_SITE}/icon.png", True),
                ]
                sent = page.run(f"""
                    const outcomes = [];
                    for (const [index, icon] of {json.dumps([icon for icon, _ in cases])}.entries()) {{
                      outcomes.push(await window.__SHELL__.invoke('send_notification',
                          {{params: {{title: String(index), body: '', icon}}}}).then(() => 'shown', String));
                    }}
                    return outcomes;""", timeout=120)
                self.assertEqual(sent, ["shown"] * len(cases))
                seen = {int(entry["summary"]): entry["icon"] for entry in shown.wait_for_count(len(cases))}
                for index, (icon, own_image) in enumerate(cases):
                    with self.subTest(icon[:60]):
                        if not own_image:
                            self.assertEqual(seen[index], ICON_NAME)
                            continue
                        prefix = "file://" + session.env["XDG_RUNTIME_DIR"] + "/"
                        self.assertTrue(seen[index].startswith(prefix), seen[index])
                        with open(seen[index][len("file://"):], "rb") as f:
                            self.assertEqual(f.read(), PNG)
                app.running()

    def test_a_web_sites_window_never_shows_the_programs_own_pages(self):
        with Session() as session, FixtureSite() as site:
            site.routes["/to-own"] = lambda handler: handler.send_body(302, b"", "text/plain", {"Location": OWN_PAGE})
            with running_program(session, site) as (app, page):
                # From the site's own page and from another site's page in the same window.
                for start in (f"{HTTPS}/basic.html", f"{OTHER_SITE}/basic.html?other"):
                    page.navigate(start)
                    attempts = {
                        "location": f"location.href = {json.dumps(OWN_PAGE)};",
                        "frame": f"document.body.append(Object.assign(document.createElement('iframe'), "
                                 f"{{src: {json.dumps(OWN_PAGE)}}}));",
                        "redirect": "location.href = '/to-own';",
                        "form into a new window": f"""
                            const form = Object.assign(document.createElement('form'),
                                {{action: {json.dumps(OWN_PAGE)}, target: '_blank', method: 'get'}});
                            document.body.append(form);
                            form.submit();""",
                    }
                    for name, attempt in attempts.items():
                        with self.subTest(start=start, attempt=name):
                            before = app.stderr().count(REFUSED)
                            page.send(attempt)
                            wait_for("the navigation refused", lambda: app.stderr().count(REFUSED),
                                     lambda count: count > before)
                            # The same document is still there and answering.
                            self.assertEqual(page.run("return location.href;"), start)
                    # A frame's own window.open, past the page scripts' routing, gets no window.
                    opened = page.run(f"""
                        const frame = document.createElement('iframe');
                        document.body.append(frame);
                        return frame.contentWindow.open({json.dumps(OWN_PAGE)}) === null;""")
                    self.assertTrue(opened)
                    self.assertEqual(len(app.windows()), 1)
                app.running()


if __name__ == "__main__":
    unittest.main()
