#pragma once
#include <string>

#include "shell/page_call.h"

namespace app {

// Serves the page commands; false for any other name. `start_url` is the configured start
// address, which tells the site's own pages from others.
bool dispatch_page_call(shell::App& app, shell::PageCall& call, const std::string& start_url);

}  // namespace app
