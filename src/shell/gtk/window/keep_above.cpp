/*
 * Reads whether the window manager keeps a widget's window above others. Off X11 it uses GDK's
 * window state; on X11 it scans the atoms of the window's _NET_WM_STATE property for
 * _NET_WM_STATE_ABOVE.
 */
#include "shell/gtk/window/keep_above.h"

#include <gdk/gdkx.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

std::optional<bool> kept_above(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr || !gtk_widget_get_mapped(widget)) return std::nullopt;
  if (!GDK_IS_X11_WINDOW(window))
    return (gdk_window_get_state(window) & GDK_WINDOW_STATE_ABOVE) != 0;
  GdkAtom type{};
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(window, gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 0, 1024, FALSE, &type, &format,
                        &length, &data)) {
    // A property that cannot be read counts as not kept above, not as unknown.
    return false;
  }
  const OwnedPtr<guchar, g_free> owned(data);
  // GDK hands 32-bit atoms over as GdkAtoms, one per element.
  const auto* atoms = reinterpret_cast<const GdkAtom*>(owned.get());
  const GdkAtom above = gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE");
  // `length` counts bytes, so it is divided by the element size to get the number of atoms.
  for (gint i = 0; i < length / static_cast<gint>(sizeof(GdkAtom)); ++i)
    if (atoms[i] == above) return true;
  return false;
}

}  // namespace shell::gtk
