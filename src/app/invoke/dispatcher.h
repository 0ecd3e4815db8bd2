#pragma once
#include "shell/page_call.h"

namespace app {

// Serves the five page commands; false for any other name.
bool dispatch_page_call(shell::App& app, shell::PageCall& call);

}  // namespace app
