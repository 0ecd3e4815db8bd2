#pragma once
// A window without a title of its own shows its page's title, so window lists and task switchers
// never show an empty one.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace shell::gtk {

// Shows `placeholder` until the page has a title, then the page's title whenever it changes. A
// page that clears its title leaves the last one shown. Ends with the window.
void follow_page_title(GtkWindow* window, WebKitWebView* view, const std::string& placeholder);

// A title the program sets itself stays: the window no longer follows the page.
void stop_following_page_title(GtkWindow* window, WebKitWebView* view);

// Hands every title the page sets to `report`, with the address of the page. Ends with the view.
void report_page_titles(WebKitWebView* view,
                        std::function<void(const char* title, const char* page_url)> report);

}  // namespace shell::gtk
