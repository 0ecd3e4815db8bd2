#pragma once
// What a web view would send with a request, for requests the program makes on a page's behalf.
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

#include "shell/http_client.h"
#include "util/result.h"

namespace shell::gtk {

// Main thread. Calls `done` (on the main thread) with the view's cookies for `url`, its user agent,
// its certificate policy, and the proxy its session was given.
void read_http_session(WebKitWebView* view, const std::optional<std::string>& proxy_url,
                       const std::string& url, std::function<void(util::Result<HttpSession>)> done);

}  // namespace shell::gtk
