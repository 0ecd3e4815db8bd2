#pragma once
// Where every kind of download puts its file.
#include <string>

#include "app/invoke/download_target.h"
#include "shell/app.h"
#include "util/result.h"

namespace app {

// Where a file of that name goes in the user's Downloads folder, which is created when missing (a
// new account may not have one yet). Errors: "Failed to get download dir: " and the reason, or
// "Invalid output path".
util::Result<OutputPath> downloads_path(shell::App& app, const std::string& filename);

}  // namespace app
