#pragma once
// Requests the program makes on behalf of the site's pages (a download, a notification's icon).
#include <string>

#include "shell/app.h"
#include "shell/http_client.h"
#include "util/result.h"

namespace app {

// What the main window's web view would send with a request for the URL (its cookies for it, user
// agent, proxy and certificate policy), so that a file behind the site's sign-in comes back as the
// file and not as the sign-in page. Waits for the main thread: not on it.
util::Result<shell::HttpSession> page_session(shell::App& app, const std::string& url);

}  // namespace app
