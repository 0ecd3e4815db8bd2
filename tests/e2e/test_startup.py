"""Start-up: the main window as configured, and the fatal paths."""
import os
import signal
import subprocess
import unittest

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session

USER_AGENT = "Mozilla/5.0 (X11; Linux x86_64) HarluneE2E/1.0"


class StartupTest(unittest.TestCase):
    def test_the_main_window_opens_as_configured(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("basic")) as app:
                page.wait_ready(href_contains="basic.html")
                user_agent = page.run("return navigator.userAgent;")
                window = app.wait_for_window()[0]

                geometry = app.geometry(window)
                self.assertEqual((geometry["width"], geometry["height"]), (900, 700))  # min height wins
                self.assertIn("program specified minimum size: 900 by 700", app.xprop(window, "WM_NORMAL_HINTS"))
                self.assertEqual(app.title(window), "Harlune E2E")

                self.assertEqual(user_agent, USER_AGENT)
                agents = set()
                while not site.requests.empty():
                    agents.add(site.requests.get()["headers"].get("User-Agent"))
                self.assertEqual(agents, {USER_AGENT})
                self.assertTrue(os.path.isdir(os.path.join(session.env["XDG_CONFIG_HOME"], "HarluneE2E")))

    def test_a_local_start_address_is_served_from_the_compiled_in_files(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("local")) as app:
                page.wait_ready(href_contains="local.html")
                seen = page.run("""
                    let fullscreen;
                    try {
                      fullscreen = {ok: true, value: await window.__SHELL__.currentWindow().isFullscreen()};
                    } catch (error) {
                      fullscreen = {ok: false, value: String(error)};
                    }
                    return {href: location.href, scriptLoaded: window.localScriptLoaded === true,
                            hasConfig: typeof window.seloConfig === "object", fullscreen};""")
                self.assertEqual(seen["href"], "selo://localhost/pages/local.html")
                self.assertTrue(seen["scriptLoaded"])
                self.assertTrue(seen["hasConfig"])
                # The program's own pages are inside the access list.
                self.assertEqual(seen["fullscreen"], {"ok": True, "value": False})
                self.assertEqual(app.title(app.wait_for_window()[0]), "local")

    def test_a_configuration_that_does_not_parse_aborts_before_anything_exists(self):
        with Session(window_manager=False) as session:
            result = subprocess.run([program("broken")], env=session.env,
                                    capture_output=True, text=True, timeout=60)
            self.assertEqual(result.returncode, -signal.SIGABRT)
            self.assertEqual(result.stderr, "Failed to parse selo config: missing field `start_to_tray`\n")
            self.assertFalse(os.path.exists(os.path.join(session.env["XDG_CONFIG_HOME"], "HarluneE2E")))


if __name__ == "__main__":
    unittest.main()
