"""A window of another program that files can be dragged from, as from a file manager: the whole
window is a drag source offering the files named by the arguments the way a file manager does, as
a text/uri-list (CRLF-terminated file:// addresses), as x-special/gnome-copied-files and as plain
text paths. Prints "ready" once it is on the screen."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

paths = sys.argv[1:]
uris = [Gio.File.new_for_path(path).get_uri() for path in paths]
# (target, what is sent for it)
OFFERS = (("text/uri-list", None),
          ("x-special/gnome-copied-files", "\n".join(["copy", *uris])),
          ("UTF8_STRING", "\n".join(paths)),
          ("text/plain", "\n".join(paths)))


def send(widget, context, data, info, time):
    target, text = OFFERS[info]
    if text is None:
        data.set_uris(uris)
    else:
        data.set(Gdk.Atom.intern(target, False), 8, text.encode())


window = Gtk.Window(title="drag source")
window.set_default_size(200, 200)
window.move(0, 0)
area = Gtk.EventBox()
area.add(Gtk.Label(label="files"))
window.add(area)
area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK,
                     [Gtk.TargetEntry.new(target, 0, info) for info, (target, _) in enumerate(OFFERS)],
                     Gdk.DragAction.COPY)
area.connect("drag-data-get", send)
window.connect("destroy", Gtk.main_quit)
window.connect("map-event", lambda *args: print("ready", flush=True))
window.show_all()
Gtk.main()
