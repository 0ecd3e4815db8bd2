#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace shell {
class ByteTickets;
}

namespace shell::gtk {

// The scheme a bridge relay uploads the binary bodies of page calls to: a POST of the bytes to
// "selo-bytes://upload/<ticket>". The ticket is checked before the body is opened; the body is read
// on the main loop, a piece at a time, into the command that claimed the ticket.
inline constexpr const char* page_bytes_scheme = "selo-bytes";

// The window whose web view sent a request; empty when it is none of the application's.
using LabelOfView = std::function<std::string(WebKitWebView* view)>;

// `tickets` outlives the context.
void register_page_bytes_scheme(WebKitWebContext* context, ByteTickets& tickets,
                                LabelOfView label_of);

}  // namespace shell::gtk
