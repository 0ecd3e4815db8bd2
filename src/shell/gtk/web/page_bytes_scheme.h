#pragma once
#include <webkit2/webkit2.h>

namespace shell::gtk {

class GtkShellApp;

// The scheme a bridge relay uploads the binary bodies of page calls to: a POST of the bytes to
// "selo-bytes://upload/<ticket>". The ticket is checked before the body is opened; the body is read
// on the main loop, a piece at a time, into the command that claimed the ticket.
inline constexpr const char* page_bytes_scheme = "selo-bytes";
void register_page_bytes_scheme(WebKitWebContext* context, GtkShellApp& app);

}  // namespace shell::gtk
