#pragma once
// The program's own page in place of a page that could not be loaded (no network, unknown host,
// refused connection, untrusted certificate) or whose process ended, never the engine's one-line
// error text or a blank view.
#include <webkit2/webkit2.h>

#include "shell/load_failure.h"

namespace shell::gtk {

// Shows `page` for every failed load of the view's pages and loads the failed address again when
// the desktop's network monitor reports the network back. Ends with the view.
void show_load_errors(WebKitWebView* view, LoadErrorPage page);

}  // namespace shell::gtk
