#pragma once
// The one way the program calls into a page: a function body and its arguments as typed values,
// never a script with values spliced into its text.
#include <webkit2/webkit2.h>

#include <string_view>
#include <vector>

#include "shell/window.h"

namespace shell::gtk {

// Calls `body` with `arguments` in the page's world of the top-level frame, where the page scripts
// keep what the program calls, and does not wait for its result. Main thread.
void call_page_function(WebKitWebView* view, std::string_view body,
                        const std::vector<PageArgument>& arguments);

}  // namespace shell::gtk
