"""Pages asking for the location, camera, microphone, screen or notifications: the wrapped site's
pages get a native prompt once per origin and kind, the answer is kept in the application's data
directory, other sites are refused without a prompt, and a flood of requests gets one prompt."""
import contextlib
import json
import os
import time
import unittest

from harness.app import App, program
from harness.desktop import press_keys
from harness.page_driver import PageDriver
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for

BUS_NAME = "com.selo.e2e-basic"
OBJECT_PATH = "/com/selo/e2e_basic"
SITE = "https://127.0.0.1:18644"
PROMPT = "127.0.0.1 wants to use your location"

# Asks for the location from `count` frames of the page's own origin at once (each frame's document
# makes a request of its own) and gives the error codes and "position"s as they come.
ASK_FROM_FRAMES = """
window.answers = [];
for (let i = 0; i < %d; i++) {
  const frame = document.createElement('iframe');
  document.body.append(frame);
  frame.contentWindow.navigator.geolocation.getCurrentPosition(
    () => answers.push('position'), (e) => answers.push(e.code), {timeout: 3000});
}
"""
PERMISSION_DENIED = 1


def prompts(session):
    found = session.run("xdotool", "search", "--onlyvisible", "--name", "wants to use")
    return [int(w) for w in found.stdout.split()]


def stored(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], BUS_NAME, ".site-permissions.json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def forget_from_the_menu_bar(session, window):
    """Chooses File > Forget Site Permissions (File's last item) in the window's own menu bar, as a
    person does: the desktop's menu on the session bus does not offer it."""
    press_keys(session, window, "F10", "Right", "Up", "Return")


def answers(page, count):
    return page.wait_until(f"answers.length === {count} && answers")


class SitePermissionsTest(unittest.TestCase):
    def test_the_site_is_asked_once_per_kind_and_the_answer_is_kept_until_forgotten(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("basic")) as app:
                page.wait_ready()
                # (key in the prompt, answer kept, whether the page is refused)
                for key, kept, refused in (("alt+b", False, True), ("alt+a", True, False)):
                    with self.subTest(key=key):
                        page.send(ASK_FROM_FRAMES % 1)
                        prompt = wait_for("the prompt", lambda: prompts(session))[0]
                        self.assertEqual(app.title(prompt), PROMPT)
                        press_keys(session, prompt, key)
                        self.assertEqual(answers(page, 1) == [PERMISSION_DENIED], refused)
                        # Written by a worker, soon after the answer.
                        wait_for("the answer stored", lambda: stored(session),
                                 lambda answers: answers == {SITE: {"location": kept}})
                        # A new page asks again without a prompt and gets the same answer.
                        page.reload()
                        page.run(ASK_FROM_FRAMES % 1)
                        self.assertEqual(answers(page, 1) == [PERMISSION_DENIED], refused)
                        self.assertEqual(prompts(session), [])
                        forget_from_the_menu_bar(session, app.wait_for_window()[0])
                        wait_for("the answers forgotten", lambda: stored(session), lambda s: s is None)

    def test_other_sites_are_refused_and_a_flood_gets_one_prompt(self):
        with Session() as session, FixtureSite() as site:
            page = PageDriver(site)
            with App(session, program("basic")) as app:
                page.wait_ready()
                page.navigate("https://localhost:18644/basic.html")
                page.run(ASK_FROM_FRAMES % 3)
                self.assertEqual(answers(page, 3), [PERMISSION_DENIED] * 3)
                self.assertEqual(prompts(session), [])

                page.navigate(SITE + "/basic.html")
                page.run(ASK_FROM_FRAMES % 300)
                prompt = wait_for("the prompt", lambda: prompts(session))[0]
                # Everything beyond what waits for the prompt is refused at once, and the page and
                # the program go on answering.
                refused = page.wait_until("answers.length >= 300 - 8 && answers")
                self.assertEqual(set(refused), {PERMISSION_DENIED})
                time.sleep(0.5)
                self.assertEqual(prompts(session), [prompt])
                press_keys(session, prompt, "alt+a")
                settled = answers(page, 300)
                # The prompt answers the request that opened it and the seven repeats that waited.
                self.assertEqual(len(settled) - settled.count(PERMISSION_DENIED), 8)
                self.assertEqual(prompts(session), [])
                self.assertTrue(app.running())

    def test_an_unreadable_answers_file_is_left_as_it_is_and_the_site_is_asked(self):
        # As root, modes do not make a file unreadable: a folder, a pipe and a link to an endless
        # device do, each in its own way.
        things = {
            "a folder": lambda path: os.mkdir(path),
            "a pipe": lambda path: os.mkfifo(path),
            "a link to /dev/zero": lambda path: os.symlink("/dev/zero", path),
        }
        with Session() as session, FixtureSite() as site:
            data = os.path.join(session.env["XDG_DATA_HOME"], BUS_NAME)
            path = os.path.join(data, ".site-permissions.json")
            os.makedirs(data, exist_ok=True)
            for name, put in things.items():
                with self.subTest(name), contextlib.ExitStack() as cleanup:
                    put(path)
                    cleanup.callback(lambda: os.rmdir(path) if os.path.isdir(path) and not os.path.islink(path)
                                     else os.remove(path))
                    kind = os.lstat(path).st_mode
                    page = PageDriver(site)
                    with App(session, program("basic")) as app:
                        page.wait_ready()
                        page.send(ASK_FROM_FRAMES % 1)
                        prompt = wait_for("the prompt", lambda: prompts(session))[0]
                        press_keys(session, prompt, "alt+a")
                        self.assertNotEqual(answers(page, 1), [PERMISSION_DENIED])
                        # Asked again by a new page: the answer holds for the run, without a prompt.
                        page.reload()
                        page.run(ASK_FROM_FRAMES % 1)
                        self.assertNotEqual(answers(page, 1), [PERMISSION_DENIED])
                        self.assertEqual(prompts(session), [])
                        app.running()
                        said = [line for line in app.stderr().splitlines() if "Site permissions not read" in line]
                        self.assertEqual(len(said), 1, app.stderr())
                        self.assertIn(path, said[0])
                    self.assertEqual(os.lstat(path).st_mode, kind)


if __name__ == "__main__":
    unittest.main()
