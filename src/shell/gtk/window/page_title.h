#pragma once
// The window's title: one the program sets, or else its page's title, so that window lists and
// task switchers never show an empty one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace shell::gtk {

// Shows `title` and keeps it. An empty `title` shows the page's title instead and follows it from
// then on: `placeholder` while the page has none, and the last one shown when the page clears it.
// Following ends with the window or the next title set here.
void set_window_title(GtkWindow* window, WebKitWebView* view, const std::string& title,
                      const std::string& placeholder);

// Hands every title the page sets to `report`, with the address of the page. Ends with the view.
void report_page_titles(WebKitWebView* view,
                        std::function<void(const char* title, const char* page_url)> report);

}  // namespace shell::gtk
