#pragma once
// The window's title: one the program sets, or else its page's title, so that window lists and
// task switchers never show an empty one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace shell::gtk {

// Shows `title` and keeps it. An empty `title` shows the page's title instead and follows it from
// then on: `placeholder` while the page has none, and the last one shown when the page clears it.
// Following ends with the window or the next title set here.
void set_window_title(GtkWindow* window, WebKitWebView* view, const std::string& title,
                      const std::string& placeholder);

}  // namespace shell::gtk
