#pragma once
// Steps that every kind of download shares: where the file goes and what the user is told.
#include <optional>
#include <string>

#include "app/invoke/download_target.h"
#include "shell/app.h"
#include "util/download_message.h"
#include "util/result.h"

namespace app {

// Shows the start, success or failure toast in the main window, in the language of the tag or,
// without one, of the environment.
void download_toast(shell::App& app, util::DownloadMessageKind kind,
                    const std::optional<std::string>& language);

// Where a file of that name goes in the user's Downloads folder, which is created when missing (a
// new account may not have one yet). Errors: "Failed to get download dir: " and the reason, or
// "Invalid output path".
util::Result<OutputPath> downloads_path(shell::App& app, const std::string& filename);

}  // namespace app
