/*
 * Moves a widget's window to the current X11 desktop, but only if the widget is realized and
 * mapped on an X11 display; in every other case it does nothing.
 */
#include "shell/gtk/window/current_workspace.h"

#include <gdk/gdkx.h>

namespace shell::gtk {

void move_to_current_workspace(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr || !GDK_IS_X11_WINDOW(window) || !gtk_widget_get_mapped(widget)) return;
  gdk_x11_window_move_to_current_desktop(window);
}

}  // namespace shell::gtk
