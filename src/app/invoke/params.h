#pragma once
// Argument records of the page commands.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/page_bytes.h"
#include "util/json_read.h"

namespace app {

struct DownloadFileParams {
  std::string url;
  std::string filename;
  std::optional<std::string> language;
};

struct BinaryDownloadParams {
  std::string filename;
  // The bytes came either as an array of numbers in the message, or as a binary body beside it.
  std::vector<std::uint8_t> binary;
  std::optional<std::string> language;
  std::shared_ptr<shell::PageBytes> body = nullptr;
};

struct NotificationParams {
  std::string title;
  std::string body;
  std::string icon;
};

// Readers; they throw util::JsonReadError with the reason of a refusal.
DownloadFileParams read_download_file_params(const util::Json& value);
// `bodies` are the call's binary bodies, which `binary` may name as {"__bytes": <index>}.
BinaryDownloadParams read_binary_download_params(
    util::Json& value, const std::vector<std::shared_ptr<shell::PageBytes>>& bodies);
NotificationParams read_notification_params(const util::Json& value);

}  // namespace app
