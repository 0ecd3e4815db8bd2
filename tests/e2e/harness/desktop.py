"""Driving a window the way a user and the window manager would: keys through XTEST, window states
through the window manager."""
import subprocess
import time

_CHANGE_STATE = """
import sys
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11
Gdk.init([])
display = Gdk.Display.get_default()
window = GdkX11.X11Window.foreign_new_for_display(display, int(sys.argv[1]))
getattr(window, sys.argv[2])()
display.flush()
display.sync()
"""


def _xdotool(session, *args):
    result = session.run("xdotool", *args, timeout=20)
    if result.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")


def press_keys(session, window, *combinations):
    """Activates `window` and types each key combination (xdotool names: ctrl+equal, Escape) as a
    person does: modifiers down, the key down and up, then the modifiers up. (`xdotool key` lets the
    modifiers go before the key, so the key's release would come without them.)"""
    _xdotool(session, "windowactivate", "--sync", str(window))
    for combination in combinations:
        keys = combination.split("+")
        steps = [arg for key in keys for arg in ("keydown", key)]
        steps += [arg for key in reversed(keys) for arg in ("keyup", key)]
        _xdotool(session, *steps)


def net_wm_state(session, window):
    """The window manager's state atoms of `window`, such as _NET_WM_STATE_FULLSCREEN."""
    out = session.run("xprop", "-id", str(window), "_NET_WM_STATE").stdout
    return set(out.partition("=")[2].replace(",", " ").split())


def wait_for_wm_state(session, window, atom, present=True, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if (atom in net_wm_state(session, window)) == present:
            return
        time.sleep(0.05)
    raise AssertionError(f"{atom} {'never set' if present else 'still set'} on window {window}")


def ask_window_manager(session, window, operation):
    """Asks the window manager, as a pager or a shortcut of the desktop would, to change the state
    of another client's window: operation is a GdkWindow method such as "unfullscreen"."""
    subprocess.run(["/usr/bin/python3", "-c", _CHANGE_STATE, str(window), operation],
                   env=session.env, check=True, capture_output=True, timeout=20)
