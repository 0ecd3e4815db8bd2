#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace util {

// Makes sure the application's data directory (the product name under the user's configuration
// directory) exists, creating it and any missing parents with mode 0700. Fatal when it cannot be
// made: a parent that is a file, or a folder the user may not write to.
std::filesystem::path ensure_data_dir(const std::optional<std::filesystem::path>& config_dir,
                                      const std::optional<std::string>& product_name);

}  // namespace util
