#pragma once
// The one way the program calls into a page: a function body and its arguments as typed values,
// never a script with values spliced into its text.
#include <webkit2/webkit2.h>

#include <string_view>
#include <vector>

#include "shell/window.h"

namespace shell::gtk {

// Calls `body` with `arguments` in the top-level frame, in the page's world or the named script
// world, and does not wait for its result. Main thread.
void call_page_function(WebKitWebView* view, std::string_view body,
                        const std::vector<PageArgument>& arguments, const char* world = nullptr);

}  // namespace shell::gtk
