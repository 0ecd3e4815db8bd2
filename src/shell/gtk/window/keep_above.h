#pragma once
// Whether the window manager keeps a window above the others, as it is now: the user or the
// window manager may have changed it since the program last asked.
#include <gtk/gtk.h>

#include <optional>

namespace shell::gtk {

// Nothing when the window is not on screen (no window manager state to read). GTK 3 on X11 never
// reports keep-above in its window state, so there it is read from _NET_WM_STATE.
std::optional<bool> kept_above(GtkWidget* window);

}  // namespace shell::gtk
