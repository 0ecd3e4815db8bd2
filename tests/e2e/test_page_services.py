"""The page commands that act on the application: the main window's theme, and clearing the site
data with a restart."""
import os
import subprocess
import unittest

from harness.app import App, program
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session

DARK = "matchMedia('(prefers-color-scheme: dark)').matches"


class PageServicesTest(unittest.TestCase):
    def test_the_page_sets_the_main_windows_theme(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("services")):
                page.wait_ready()
                self.assertFalse(page.run(f"return {DARK};"))
                for mode, dark in (("dark", True), ("Dark", False), ("dark", True), ("light", False)):
                    self.assertIsNone(page.run(
                        f"return await window.__SHELL__.invoke('update_theme_mode', {{mode: '{mode}'}});"))
                    self.assertEqual(page.wait_until(f"{DARK} === {str(dark).lower()} && 'ok'"), "ok", mode)

    def test_clearing_the_site_data_restarts_the_same_program_without_it(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            # The answers to the site's permission prompts go with the site data.
            answers = os.path.join(session.env["XDG_DATA_HOME"], "com.selo.e2e-services",
                                   ".site-permissions.json")
            os.makedirs(os.path.dirname(answers))
            with open(answers, "w") as f:
                f.write('{"https://127.0.0.1:18644": {"camera": true}}')
            with App(session, program("services")) as app:
                page.wait_ready()
                page.run("localStorage.setItem('kept', 'yes'); document.cookie = 'c=1; max-age=3600';")
                self.assertEqual(page.run("return localStorage.getItem('kept');"), "yes")
                page.send("window.__SHELL__.invoke('clear_cache_and_restart', {});")
                page.wait_ready(timeout=60)
                self.assertIsNone(page.run("return localStorage.getItem('kept');"))
                self.assertEqual(page.run("return document.cookie;"), "")
                self.assertFalse(os.path.exists(answers))
                self.assertIsNone(app.process.poll())
                # The restarted program is the running instance again.
                second = subprocess.run([app.binary], env=session.env, timeout=30)
                self.assertEqual(second.returncode, 0)
                self.assertTrue(os.path.exists("/tmp/com_selo_e2e_services_si.sock"))


if __name__ == "__main__":
    unittest.main()
