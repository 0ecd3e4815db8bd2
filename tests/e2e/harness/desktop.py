"""Driving windows the way a user and the window manager would: keys through XTEST, window states
through the window manager, and a window of another program to take the focus."""
import json
import subprocess
import time

from .wait import wait_for

_CHANGE_STATE = """
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11
Gdk.init([])
display = Gdk.Display.get_default()
window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[1]))
getattr(window, sys.argv[2])(*(argument == "true" for argument in sys.argv[3:]))
display.flush()
display.sync()
"""


def _xdotool(session, *args):
    result = session.run("xdotool", *args, timeout=20)
    if result.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")


def key_down(session, *keys):
    """Presses `keys` (xdotool names: ctrl, shift, k) in order through XTEST and keeps them down."""
    _xdotool(session, *(arg for key in keys for arg in ("keydown", key)))


def key_up(session, *keys):
    """Lets `keys` go, in the order given."""
    _xdotool(session, *(arg for key in keys for arg in ("keyup", key)))


def send_keys(session, *combinations):
    """Types each key combination (ctrl+shift+k, Escape) through XTEST as a person does: modifiers
    down, the key down and up, then the modifiers up. The keys go wherever X sends them: to the
    window that has the focus, or to a grab, such as a global shortcut's while the program's
    window is hidden or another window has the focus. (`xdotool key` lets the modifiers go before
    the key, so the key's release would come without them.)"""
    for combination in combinations:
        keys = combination.split("+")
        key_down(session, *keys)
        key_up(session, *reversed(keys))


def hold_keys(session, combination, seconds):
    """Holds a key combination down for `seconds`, then lets it go, key first."""
    keys = combination.split("+")
    key_down(session, *keys)
    time.sleep(seconds)
    key_up(session, *reversed(keys))


def press_keys(session, window, *combinations):
    """Activates `window` and types each key combination into it (see send_keys)."""
    _xdotool(session, "windowactivate", "--sync", str(window))
    send_keys(session, *combinations)


def focused_window(session):
    """The X window that has the keyboard focus."""
    return int(session.run("xdotool", "getwindowfocus").stdout.strip() or 0)


def net_wm_state(session, window):
    """The window manager's state atoms of `window`, such as _NET_WM_STATE_FULLSCREEN."""
    out = session.run("xprop", "-id", str(window), "_NET_WM_STATE").stdout
    return set(out.partition("=")[2].replace(",", " ").split())


def wait_for_wm_state(session, window, atom, present=True, timeout=20):
    wait_for(f"{atom} {'set' if present else 'gone'} on window {window} (its _NET_WM_STATE)",
             lambda: net_wm_state(session, window), lambda atoms: (atom in atoms) == present,
             timeout, interval=0.05)


def ask_window_manager(session, window, operation, *flags):
    """Asks the window manager, as a pager or a shortcut of the desktop would, to change the state
    of another client's window: operation is a GdkWindow method such as "unfullscreen", with
    boolean arguments (`set_keep_above`, True)."""
    subprocess.run(["/usr/bin/python3", "-c", _CHANGE_STATE, str(window), operation,
                    *("true" if flag else "false" for flag in flags)],
                   env=session.env, check=True, capture_output=True, timeout=20)


def open_other_window(session, title="other program"):
    """Opens a window of another program (xmessage), gives it the focus and gives its id: for
    keys that must reach the program while one of its windows is not the focused one."""
    other = subprocess.Popen(["xmessage", "-title", title, "-name", title, "another program"],
                             env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session.processes.append(other)
    window = int(wait_for(f"the window {title!r}", lambda: session.run(
        "xdotool", "search", "--onlyvisible", "--name", f"^{title}$").stdout.split())[0])
    _xdotool(session, "windowactivate", "--sync", str(window))
    return window


def drag(session, source, target):
    """Drags with the mouse from the middle of the window `source` to the middle of `target`, in
    small steps as a hand does, so that both programs see the drag go by."""
    def middle(window):
        out = session.run("xdotool", "getwindowgeometry", "--shell", str(window)).stdout
        values = dict(line.split("=") for line in out.split())
        return int(values["X"]) + int(values["WIDTH"]) // 2, int(values["Y"]) + int(values["HEIGHT"]) // 2
    (x0, y0), (x1, y1) = middle(source), middle(target)
    _xdotool(session, "mousemove", "--sync", str(x0), str(y0))
    _xdotool(session, "mousedown", "1")
    steps = 20
    for step in range(1, steps + 1):
        _xdotool(session, "mousemove", str(x0 + (x1 - x0) * step // steps), str(y0 + (y1 - y0) * step // steps))
        time.sleep(0.05)
    time.sleep(0.3)
    _xdotool(session, "mouseup", "1")


def click_in_page(session, app, window, page, selector):
    """A person's left click through XTEST on the middle of the page's element `selector`, in the
    program's `window` (what the window shows above the page, a menu bar, shifts it down)."""
    x, y, inner_width, inner_height = page.run(f"""
        const rect = document.querySelector({json.dumps(selector)}).getBoundingClientRect();
        return [rect.left + rect.width / 2, rect.top + rect.height / 2, innerWidth, innerHeight];""")
    geometry = app.geometry(window)
    left, top = geometry["width"] - inner_width, geometry["height"] - inner_height
    _xdotool(session, "windowactivate", "--sync", str(window))
    # Without --sync, which waits for a move that never comes when the pointer is there already;
    # the X server takes the move and the click in order anyway.
    _xdotool(session, "mousemove", "--window", str(window),
             str(int(left + x)), str(int(top + y)), "click", "1")
