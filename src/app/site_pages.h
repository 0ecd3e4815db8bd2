#pragma once
// Which pages are the wrapped site's own, for the few commands that only the site itself may call.
#include <string>
#include <string_view>

namespace app {

// The part of a host name under which one party registers its names ("jobs.example.org" and
// "www.example.org" both give "example.org"): a public suffix of the compiled-in public suffix list
// (the same table the page scripts route links by) plus one label. An IP address, a name without a
// dot, a public suffix itself or an empty host is its own domain. The host is compared without case
// and without a trailing dot; international names are expected in their ASCII form, as URL parsers
// give them.
std::string registrable_domain(std::string_view host);

// True for an https page whose host has the registrable domain of the configured start address.
// Anything that does not parse is not the site's.
bool is_site_page(std::string_view page_url, std::string_view start_url);

// True for an https page, in the main window, whose host has the registrable domain of the
// configured start address. Anything that does not parse is not the site's.
bool is_site_page_in_main_window(std::string_view window_label, std::string_view page_url,
                                 std::string_view start_url);

}  // namespace app
