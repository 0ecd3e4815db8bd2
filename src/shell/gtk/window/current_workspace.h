#pragma once
#include <gtk/gtk.h>

namespace shell::gtk {

// Moves a window that is on screen to the workspace the person is looking at. Before the program
// brings a window to the front: window managers do not activate a window on another workspace for
// a program (focus-stealing prevention), they only mark it as wanting attention. Nothing where
// the display has no workspaces to move between (Wayland).
void move_to_current_workspace(GtkWidget* window);

}  // namespace shell::gtk
