#pragma once
// Argument records of the page commands.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/json_read.h"

namespace app {

struct DownloadFileParams {
  std::string url;
  std::string filename;
  std::optional<std::string> language;
};

struct BinaryDownloadParams {
  std::string filename;
  std::vector<std::uint8_t> binary;
  std::optional<std::string> language;
};

struct NotificationParams {
  std::string title;
  std::string body;
  std::string icon;
};

// Readers; they throw util::JsonReadError with the reason of a refusal.
DownloadFileParams read_download_file_params(const util::Json& value);
BinaryDownloadParams read_binary_download_params(util::Json& value);
NotificationParams read_notification_params(const util::Json& value);

}  // namespace app
