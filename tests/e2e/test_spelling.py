"""The "Spelling" submenu: the installed dictionaries by name, the languages WebKit checks in shown
by the check marks, and a choice that is kept in the data folder and survives a restart."""
import glob
import os
import unittest

from harness import bus
from harness.app import App, program
from harness.desktop import press_keys, send_keys
from harness.server import FixtureSite
from harness.session import Session
from harness.wait import wait_for
from test_menus_tray_shortcut import BUS_NAME, OBJECT_PATH, read_menu, serve_page

ENGLISH = "English (United States)"
GERMAN = "German (Germany)"


def spelling_items(session):
    """The submenu's items as {label: action}, once the dictionaries have been listed."""
    def attempt():
        [edit] = [submenu for submenu in read_menu(session, BUS_NAME, OBJECT_PATH)
                  if submenu["title"] == "Edit"]
        return [item for item in edit["items"] if isinstance(item, dict) and item["title"] == "Spelling"]
    [submenu] = wait_for("the Spelling submenu", attempt, until=lambda found: len(found) == 1)
    return {label: action.removeprefix("app.") for label, action, _ in submenu["items"]}


def checked(session, items):
    described = bus.call(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.DescribeAll", "()")[0]
    return {label for label, action in items.items() if described[action][2] == [True]}


def wait_checked(session, items, expected):
    return wait_for(f"{sorted(expected)} checked", lambda: checked(session, items),
                    until=lambda found: found == expected)


def choose(session, action):
    bus.call(session, BUS_NAME, OBJECT_PATH, "org.gtk.Actions.Activate", f"('{action}', @av [], @a{{sv}} {{}})")


# A misspelt German word: English suggests "Kaohsiung" first, German "Wohnung".
WORD = "Wohnnung "
TEXT_FIELD = """
const field = document.createElement('textarea');
field.spellcheck = true;
field.style = 'position: fixed; left: 10px; top: 10px; width: 400px; height: 60px; font: 24px monospace';
document.body.append(field);
field.focus();
window.field = field;
return 1;
"""


def first_suggestion(session, app, window, page):
    """What the word in a text field of the page becomes with the first suggestion of the web
    view's context menu."""
    page.run(TEXT_FIELD)
    press_keys(session, window)
    session.run("xdotool", "type", "--delay", "30", WORD)
    page.wait_until(f"field.value === '{WORD}'")
    left, top, inner_height = page.run(
        "const r = field.getBoundingClientRect(); return [r.left, r.top, innerHeight];")
    frame = app.geometry(window)
    # Below the menu bar, on the fourth character of a monospace 24 px font (~14.4 px each).
    x = frame["x"] + int(left) + 8 + 3 * 14
    y = frame["y"] + (frame["height"] - inner_height) + int(top) + 18
    shown = len(app.windows())
    session.run("xdotool", "mousemove", str(x), str(y), "click", "3")
    wait_for("the context menu", app.windows, until=lambda found: len(found) > shown)
    send_keys(session, "Down", "Return")
    return page.wait_until(f"field.value !== '{WORD}' && field.value")


def choice_file(session):
    return os.path.join(session.env["XDG_DATA_HOME"], BUS_NAME, ".spelling-languages")


def file_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


class SpellingTest(unittest.TestCase):
    def test_the_choice_among_the_installed_dictionaries_is_checked_and_kept_across_a_restart(self):
        with Session() as session, FixtureSite() as site:
            page = serve_page(site)
            path = choice_file(session)
            with App(session, program("menus")) as app:
                window = app.wait_for_window()[0]
                page.wait_ready()
                items = spelling_items(session)
                self.assertIn(ENGLISH, items)
                self.assertIn(GERMAN, items)
                # The locale (C) has no language of its own: English, as without the menu.
                wait_checked(session, items, {ENGLISH})
                self.assertEqual(first_suggestion(session, app, window, page), "Kaohsiung ")
                choose(session, items[GERMAN])
                wait_checked(session, items, {ENGLISH, GERMAN})
                choose(session, items[ENGLISH])
                wait_checked(session, items, {GERMAN})
                wait_for("the choice written", lambda: file_text(path), until=lambda text: text == "de_DE\n")
            with App(session, program("menus")) as app:
                window = app.wait_for_window()[0]
                page.wait_ready()
                wait_checked(session, spelling_items(session), {GERMAN})
                self.assertEqual(first_suggestion(session, app, window, page), "Wohnung ")
            # A dictionary chosen once and removed since is left out without a word.
            with open(path, "w") as f:
                f.write("xx_GONE\nen_US\n")
            with App(session, program("menus")) as app:
                app.wait_for_window()
                page.wait_ready()
                wait_checked(session, spelling_items(session), {ENGLISH})
                self.assertNotIn("xx_GONE", app.stderr())
                self.assertNotIn("spelling", app.stderr().lower())


if __name__ == "__main__":
    unittest.main()
