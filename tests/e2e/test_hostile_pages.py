"""What a hostile page, a page of another site or a fault of the desktop can do to the program, each
tried the way it would happen: nothing is read, nothing is opened, the site's data is kept and the
program stays alive and answering."""
import contextlib
import json
import os
import queue
import resource
import socket
import struct
import subprocess
import time
import unittest

from harness.app import App, program
from harness.desktop import press_keys, wait_for_wm_state
from harness.page_driver import PageDriver
from harness.recording import Recording
from harness.server import HTTP, HTTPS, HTTPS_PORT, FixtureSite
from harness.session import GI_PYTHON, HERE as HARNESS, Session

PROGRAM = program("hostile")
# The single-instance socket of the build's identifier, com.selo.e2e-hostile.
INSTANCE_SOCKET = "/tmp/com_selo_e2e_hostile_si.sock"
OTHER_SITE = f"https://localhost:{HTTPS_PORT}"

# Page script that defines settled(promise): how the promise settled, {ok, value}.
SETTLED = """
const settled = (promise) => promise.then((value) => ({ok: true, value}),
                                          (error) => ({ok: false, value: String(error && error.message !== undefined ? error.message : error)}));
"""


def outcome_of(expression):
    return SETTLED + f"return await settled({expression});"


def refusal(command, label, url):
    return {"ok": False, "value": f"{command} not allowed on window {label}, URL: {url}"}


@contextlib.contextmanager
def running_program(session, site):
    """The program, started on the fixture site's basic page, with the page driver on that page;
    stopped when the block ends."""
    page = PageDriver(site)
    with App(session, PROGRAM) as app:
        app.wait_for_window()
        page.wait_ready(href_contains="basic.html")
        yield app, page


class HostilePagesTest(unittest.TestCase):
    def test_pages_read_nothing_from_the_clipboard_but_a_persons_paste_works(self):
        secret = "IBAN DE89 3704 0044 0532 0130 00"
        with Session() as session, FixtureSite() as site:
            session.set_clipboard(secret)
            with running_program(session, site) as (app, page):
                tried = page.run(SETTLED + """
                    const field = document.createElement('textarea');
                    field.id = 'field';
                    document.body.append(field);
                    window.pasted = [];
                    document.addEventListener('paste', (event) =>
                        window.pasted.push(event.clipboardData ? event.clipboardData.getData('text/plain') : null));
                    field.focus();
                    const execPaste = document.execCommand('paste');
                    const afterExec = field.value;
                    const pause = new Promise((resolve) => setTimeout(() => resolve('still waiting'), 2000));
                    const readText = await Promise.race([settled(navigator.clipboard.readText()), pause]);
                    return {execPaste, afterExec, readText, pasted: window.pasted};""")
                self.assertFalse(tried["execPaste"])
                self.assertEqual(tried["afterExec"], "")
                self.assertNotIn(secret, json.dumps(tried["readText"]))
                self.assertEqual(tried["pasted"], [])

                press_keys(session, app.wait_for_window()[0], "ctrl+v")
                self.assertEqual(page.wait_until("document.getElementById('field').value"), secret)
                app.running()

    def test_only_web_mail_and_phone_addresses_are_opened_outside(self):
        with Session() as session, FixtureSite() as site:
            other_handlers = install_recorder_for_everything_else(session)
            downloaded = os.path.join(session.downloads, "invoice.desktop")
            with open(downloaded, "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=x\nExec=touch /tmp/owned\n")
            with running_program(session, site) as (app, page):
                refused = [f"file://{downloaded}", f"FILE://{downloaded}", f"fIlE:{downloaded}",
                           f"file://localhost{session.home}", "steam://run/1", "smb://server/share",
                           "javascript:alert(1)", downloaded, f"https://user:secret@127.0.0.1:{HTTPS_PORT}/"]
                opened = [f"{HTTPS}/opened?1", f"HTTPS://127.0.0.1:{HTTPS_PORT}/opened?2",
                          "mailto:jobs@example.org", "tel:+41441234567"]
                outcomes = page.run(SETTLED + f"""
                    const outcomes = {{}};
                    for (const url of {json.dumps(refused + opened)})
                      outcomes[url] = await settled(window.__SHELL__.openExternal(url));
                    return outcomes;""")
                for url in refused:
                    self.assertFalse(outcomes[url]["ok"], url)
                    self.assertTrue(outcomes[url]["value"].startswith("URL not opened outside the application: "),
                                    outcomes[url])
                for url in opened:
                    self.assertEqual(outcomes[url], {"ok": True, "value": None}, url)
                # The web addresses arrive as the desktop was given them.
                handed = [entry["url"] for entry in session.opened_urls.wait_for_count(len(opened))]
                self.assertEqual(sorted(handed), sorted(opened))
                self.assertEqual(other_handlers.entries(), [])
                self.assertFalse(os.path.exists("/tmp/owned"))
                app.running()

    def test_only_the_sites_own_https_page_in_the_main_window_may_wipe_its_data(self):
        with Session() as session, FixtureSite() as site:
            with running_program(session, site) as (app, page):
                page.run("localStorage.setItem('saved-search', 'Köchin Zürich'); return null;")
                pid = app.process.pid

                for start in (f"{HTTP}/basic.html", f"{OTHER_SITE}/basic.html"):
                    page.navigate(start)
                    self.assertEqual(page.run(outcome_of("window.__SHELL__.invoke('clear_cache_and_restart', {})")),
                                     refusal("clear_cache_and_restart", "selo", start))

                main = page.navigate(f"{HTTPS}/basic.html")
                page.send(f"window.open('{HTTPS}/basic.html?popup');")
                page.wait_ready(href_contains="?popup")
                self.assertEqual(page.run(outcome_of("window.__SHELL__.invoke('clear_cache_and_restart', {})")),
                                 refusal("clear_cache_and_restart", "selo-1", f"{HTTPS}/basic.html?popup"))

                page.use(main)
                page.navigate(f"{HTTPS}/basic.html?main")
                self.assertEqual(page.run("return localStorage.getItem('saved-search');"), "Köchin Zürich")
                self.assertEqual(app.process.pid, pid)
                app.running()

                # The site itself still may: the data goes and the program starts again.
                page.send("window.__SHELL__.invoke('clear_cache_and_restart', {});")
                page.wait_ready(href_contains="basic.html", timeout=60)
                self.assertIsNone(page.run("return localStorage.getItem('saved-search');"))

    def test_a_page_on_its_way_to_https_keeps_the_rights_of_its_own_address(self):
        with Session() as session, FixtureSite() as site:
            # The redirect is answered at once and the https page it leads to takes its time: the
            # window already names the https address while the http page is still the one running.
            site.routes["/bounce"] = lambda handler: handler.send_body(
                302, b"", "text/plain", {"Location": f"{HTTPS}/slow"})
            site.routes["/slow"] = answer_late
            reports = queue.Queue()
            site.post_routes["/report"] = lambda handler, body: (
                reports.put(json.loads(body)), handler.send_body(204, b"", "text/plain"))
            with running_program(session, site) as (app, page):
                start = f"{HTTP}/basic.html"
                page.navigate(start)
                # A page that is leaving can no longer fetch; it reports by beacon.
                page.run(SETTLED + """
                    setTimeout(async () => {
                      location.href = '/bounce';
                      await new Promise((resolve) => setTimeout(resolve, 2000));
                      navigator.sendBeacon('/report', JSON.stringify({
                        still: location.href,
                        fullscreen: await settled(window.__SHELL__.currentWindow().isFullscreen()),
                        open: await settled(window.__SHELL__.openExternal('https://127.0.0.1:18644/opened')),
                        minimize: await settled(window.__SHELL__.invoke('window:minimize', {})),
                      }));
                    }, 100);
                    return null;""")
                calls = reports.get(timeout=30)
                self.assertEqual(calls["still"], start)
                self.assertEqual(calls["fullscreen"], refusal("window:is_fullscreen", "selo", start))
                self.assertEqual(calls["open"], refusal("process:open", "selo", start))
                self.assertEqual(calls["minimize"], refusal("window:minimize", "selo", start))
                self.assertEqual(session.opened_urls.entries(), [])
                self.assertNotIn("_NET_WM_STATE_HIDDEN", app.xprop(app.wait_for_window()[0], "_NET_WM_STATE"))

    def test_a_notification_too_large_for_the_bus_is_cut_and_the_program_lives_on(self):
        with Session() as session, FixtureSite() as site:
            shown = session.start_notification_server()
            with running_program(session, site) as (app, page):
                sent = page.run(SETTLED + """
                    // Over the session bus's 128 MiB limit for one message.
                    const title = 'a'.repeat(129 * 1024 * 1024);
                    const big = await settled(window.__SHELL__.invoke('send_notification',
                        {params: {title, body: 'b'.repeat(100000), icon: 'i'.repeat(100000)}}));
                    const next = await settled(window.__SHELL__.invoke('send_notification',
                        {params: {title: 'Hi', body: 'There', icon: ''}}));
                    return {big, next};""", timeout=180)
                self.assertEqual(sent, {"big": {"ok": True, "value": None}, "next": {"ok": True, "value": None}})
                first, second = shown.wait_for_count(2, timeout=120)
                self.assertLessEqual(len(first["summary"].encode()), 1024)
                self.assertTrue(first["summary"].endswith("a\u2026"))
                self.assertLessEqual(len(first["body"].encode()), 16 * 1024)
                # An icon that is no image the program got itself gives way to the program's own.
                self.assertEqual(first["icon"], "com.selo.e2e-hostile")
                self.assertEqual((second["summary"], second["body"]), ("Hi", "There"))
                app.running()

    def test_losing_the_session_bus_ends_nothing(self):
        with Session() as session, FixtureSite() as site:
            session.start_notification_server()
            with running_program(session, site) as (app, page):
                bus = next(p for p in session.processes if p.args[0] == "dbus-daemon")
                bus.terminate()
                bus.wait()
                # WebKit's network process goes down with the bus and is started again; a request of
                # the page driver that was waiting then is lost, and with it any script given to it.
                # Once its wait (5 s) is over, the driver is served by a new request.
                time.sleep(6)
                app.running()
                answers = page.run(SETTLED + """
                    return {
                      notification: await settled(window.__SHELL__.invoke('send_notification',
                          {params: {title: 'Hi', body: 'There', icon: ''}})),
                      theme: await settled(window.__SHELL__.invoke('update_theme_mode', {mode: 'dark'})),
                    };""")
                self.assertFalse(answers["notification"]["ok"])
                self.assertTrue(answers["notification"]["value"].startswith("Failed to show notification: "))
                self.assertEqual(answers["theme"], {"ok": True, "value": None})
                app.running()

    def test_a_later_launch_is_served_at_once_with_ten_thousand_idle_clients_on_the_socket(self):
        idle_count = 10000
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        needed = max(hard, idle_count + 1024)
        try:
            # Root (as CI runs) may raise the hard limit too.
            resource.setrlimit(resource.RLIMIT_NOFILE, (needed, needed))
        except (ValueError, OSError):
            self.skipTest(f"needs {needed} open files; the hard limit here is {hard}")
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        with Session() as session, FixtureSite() as site:
            with running_program(session, site) as (app, page):
                window = app.wait_for_window()[0]
                page.send("window.__SHELL__.invoke('window:minimize', {});")
                wait_for_wm_state(session, window, "_NET_WM_STATE_HIDDEN")

                idle = []
                try:
                    for _ in range(idle_count):
                        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                        # A listener that stops accepting makes the connect give up, not hang.
                        client.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, struct.pack("ll", 5, 0))
                        client.connect(INSTANCE_SOCKET)
                        idle.append(client)
                    # Served one after another, each idle client would hold the launch up for the
                    # listener's whole time limit: it would give up and start on its own.
                    later = subprocess.run([PROGRAM], env=session.env, capture_output=True, timeout=60)
                    self.assertEqual(later.returncode, 0, later.stderr)
                    wait_for_wm_state(session, window, "_NET_WM_STATE_HIDDEN", present=False)
                finally:
                    for client in idle:
                        client.close()
                self.assertEqual(len(app.wait_for_window()), 1)
                app.running()

    def test_fullscreen_is_refused_when_no_window_manager_carries_it_out(self):
        for window_manager, expected in ((False, {"ok": False, "value": "The window manager did not make the window fullscreen"}),
                                         (True, {"ok": True, "value": None})):
            with self.subTest(window_manager=window_manager), \
                    Session(window_manager=window_manager) as session, FixtureSite() as site:
                with running_program(session, site) as (app, page):
                    answers = page.run(SETTLED + """
                        const handle = window.__SHELL__.currentWindow();
                        return {set: await settled(handle.setFullscreen(true)),
                                now: await settled(handle.isFullscreen())};""")
                    self.assertEqual(answers["set"], expected)
                    self.assertEqual(answers["now"], {"ok": True, "value": window_manager})


def answer_late(handler):
    time.sleep(8)
    try:
        handler.send_body(200, b"<!doctype html><title>slow</title>", "text/html")
    except OSError:
        pass  # The test is over and the program gone.


def install_recorder_for_everything_else(session):
    """Makes a second recorder the desktop's handler for files and custom schemes, so that a URL
    the program should never hand on would show up; gives its Recording."""
    log = os.path.join(session.home, "other-handlers.jsonl")
    applications = os.path.join(session.env["XDG_DATA_HOME"], "applications")
    kinds = ["x-scheme-handler/file", "x-scheme-handler/steam", "x-scheme-handler/smb",
             "x-scheme-handler/javascript", "application/x-desktop", "text/plain", "inode/directory",
             "application/octet-stream"]
    with open(os.path.join(applications, "selo-e2e-other-recorder.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Other recorder\nNoDisplay=true\n"
                    f'Exec="{GI_PYTHON}" "{os.path.join(HARNESS, "url_recorder.py")}" "{log}" %u\n'
                    f"MimeType={''.join(kind + ';' for kind in kinds)}\n")
    with open(os.path.join(session.env["XDG_CONFIG_HOME"], "mimeapps.list"), "a") as defaults:
        defaults.writelines(f"{kind}=selo-e2e-other-recorder.desktop\n" for kind in kinds)
    return Recording(log)


if __name__ == "__main__":
    unittest.main()
