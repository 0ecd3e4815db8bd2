#pragma once
// Printing a web view's page through the GTK print dialog (which also saves as PDF), from the
// program's own command and from the page's window.print().
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Opens the print dialog for the view's page, or brings the one already open to the front: a view
// has at most one. The dialog does not block the main loop; printing starts when it is accepted.
void print_with_dialog(WebKitWebView* view);

// Routes the page's window.print() to print_with_dialog, so that a page calling it in a loop gets
// one dialog and is never held up waiting for it.
void route_page_print_requests(WebKitWebView* view);

}  // namespace shell::gtk
