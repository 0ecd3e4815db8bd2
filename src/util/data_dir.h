#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace util {

// Makes sure the application's data directory (the product name under the user's configuration
// directory) exists. Creates that one directory only, not missing parents; fatal on failure.
std::filesystem::path ensure_data_dir(const std::optional<std::filesystem::path>& config_dir,
                                      const std::optional<std::string>& product_name);

}  // namespace util
