"""Sets or reads the X CLIPBOARD from outside the program (run under /usr/bin/python3):

    clipboard.py set TEXT     owns the clipboard with TEXT until ended; prints "ready" once it does
    clipboard.py get [TYPE]   prints what the clipboard holds as a JSON string, null when empty;
                              TYPE is a target such as text/html (plain text when left out)"""
import json
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
if sys.argv[1] == "set":
    clipboard.set_text(sys.argv[2], -1)
    print("ready", flush=True)
    Gtk.main()
elif len(sys.argv) > 2:
    contents = clipboard.wait_for_contents(Gdk.Atom.intern(sys.argv[2], False))
    print(json.dumps(contents.get_data().decode("utf-8", "replace") if contents else None))
else:
    print(json.dumps(clipboard.wait_for_text()))
