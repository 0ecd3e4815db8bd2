#pragma once
// The user's folders as the desktop names them (XDG base and user directories).
#include <filesystem>
#include <string>

#include "shell/app.h"
#include "util/result.h"

namespace shell::gtk {

util::Result<std::filesystem::path> downloads_dir();
util::Result<std::filesystem::path> user_config_dir();
// The application's own data folder, named by its identifier.
std::filesystem::path app_data_dir_of(const std::string& identifier);
std::filesystem::path user_dir_of(UserDir which);

}  // namespace shell::gtk
