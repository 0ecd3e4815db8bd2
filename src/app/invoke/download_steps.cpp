/*
 * Finds the Downloads folder, creates it with any missing parents when it is not a directory, then
 * hands the name to output_path for its checks.
 */
#include "app/invoke/download_steps.h"

#include <filesystem>
#include <system_error>

namespace app {

util::Result<OutputPath> downloads_path(shell::App& app, const std::string& filename) {
  auto folder = app.download_dir();
  if (!folder) return util::error("Failed to get download dir: " + folder.error());
  std::error_code failure;
  if (!std::filesystem::is_directory(*folder, failure)) {
    std::filesystem::create_directories(*folder, failure);
    if (failure) return util::error("Failed to get download dir: " + failure.message());
  }
  return output_path(*folder, filename);
}

}  // namespace app
