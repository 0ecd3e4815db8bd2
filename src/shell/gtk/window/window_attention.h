#pragma once
// A window that asks for the user's attention: its urgency hint, which window managers and task
// bars show (a flashing task button), set until the user turns to the window.
#include <gtk/gtk.h>

namespace shell::gtk {

class WindowHost;

// Unless the window is on screen with the focus, sets its urgency hint and tells the application,
// and takes both back when the window gets the focus. Main thread.
void ask_for_attention(GtkWindow* window, WindowHost& host);

}  // namespace shell::gtk
