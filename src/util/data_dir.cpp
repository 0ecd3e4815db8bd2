#include "util/data_dir.h"

#include <system_error>

#include "util/fatal.h"

namespace util {

std::filesystem::path ensure_data_dir(const std::optional<std::filesystem::path>& config_dir,
                                      const std::optional<std::string>& product_name) {
  if (!product_name) fatal("Missing product name in the shell configuration");
  if (!config_dir) fatal("Failed to get data dirname");
  const std::filesystem::path path = *config_dir / *product_name;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    if (!std::filesystem::create_directory(path, error) || error) {
      fatal("Can't create dir " + path.string());
    }
  }
  return path;
}

}  // namespace util
