#pragma once
// Hands a URL to the desktop's default handler for its scheme.
#include <string>

#include "util/result.h"

namespace shell::gtk {

// Any thread; the launch itself happens on the main thread.
util::Status launch_default_handler(const std::string& url);

}  // namespace shell::gtk
