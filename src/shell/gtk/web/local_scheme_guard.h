#pragma once
#include <webkit2/webkit2.h>

namespace shell::gtk {

// Refuses every navigation of the view's pages and frames to the program's own scheme, redirects
// included; see WindowSpec::pages_may_open_local_scheme. Each refusal is said on the standard error
// stream.
void refuse_local_scheme_navigations(WebKitWebView* view);

}  // namespace shell::gtk
