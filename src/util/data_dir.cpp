#include "util/data_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "util/fatal.h"

namespace util {

namespace {

namespace fs = std::filesystem;

bool is_folder(const fs::path& path) {
  std::error_code failure;
  return fs::is_directory(path, failure);
}

// Creates the folder and those of its parents that are missing (a new account has no ~/.config
// yet), each with mode 0700 as the XDG base directories ask; existing folders are left as they are.
bool create_missing_folders(const fs::path& path) {
  if (is_folder(path)) return true;
  const fs::path parent = path.parent_path();
  if (!parent.empty() && parent != path && !create_missing_folders(parent)) return false;
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  // Another process may have made it meanwhile.
  return errno == EEXIST && is_folder(path);
}

}  // namespace

fs::path ensure_data_dir(const std::optional<fs::path>& config_dir,
                         const std::optional<std::string>& product_name) {
  if (!product_name) fatal("Missing product name in the shell configuration");
  if (!config_dir) fatal("Failed to get data dirname");
  const fs::path path = *config_dir / *product_name;
  if (!create_missing_folders(path)) fatal("Can't create dir " + path.string());
  return path;
}

}  // namespace util
