#include "app/invoke/params.h"

namespace app {

DownloadFileParams read_download_file_params(const util::Json& value) {
  const util::RecordReader r(value, "DownloadFileParams");
  return {r.text("url"), r.text("filename"), r.optional_text("language")};
}

BinaryDownloadParams read_binary_download_params(util::Json& value) {
  const util::RecordReader r(value, "BinaryDownloadParams");
  BinaryDownloadParams params{r.text("filename"), {}, r.optional_text("language")};
  // Bytes arrive as one binary value; take them over instead of copying tens of megabytes.
  const auto binary = value.find("binary");
  if (binary != value.end() && binary->is_binary()) {
    params.binary = std::move(binary->get_binary());
  } else {
    params.binary = r.bytes("binary");
  }
  return params;
}

NotificationParams read_notification_params(const util::Json& value) {
  const util::RecordReader r(value, "NotificationParams");
  return {r.text("title"), r.text("body"), r.text("icon")};
}

}  // namespace app
