/*
 * Maps the program's folder requests onto GLib's XDG lookups.
 */
#include "shell/gtk/desktop/user_dirs.h"

#include <glib.h>

namespace shell::gtk {

util::Result<std::filesystem::path> downloads_dir() {
  // Without an XDG download folder the result falls back to Downloads in the home folder, so this
  // never returns an error.
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD))
    return std::filesystem::path(dir);
  return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

util::Result<std::filesystem::path> user_config_dir() {
  const char* dir = g_get_user_config_dir();
  // An empty path counts as no folder.
  if (dir == nullptr || *dir == '\0') return util::error("no configuration directory");
  return std::filesystem::path(dir);
}

std::filesystem::path app_data_dir_of(const std::string& identifier) {
  return std::filesystem::path(g_get_user_data_dir()) / identifier;
}

std::filesystem::path user_dir_of(UserDir which) {
  switch (which) {
    case UserDir::Home:
      return g_get_home_dir();
    case UserDir::Cache:
      return g_get_user_cache_dir();
    case UserDir::Temp:
      return g_get_tmp_dir();
  }
  __builtin_unreachable();
}

}  // namespace shell::gtk
