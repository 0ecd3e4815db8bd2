#include "app/invoke/params.h"

namespace app {

DownloadFileParams read_download_file_params(const util::Json& value) {
  const util::RecordReader r(value, "DownloadFileParams");
  return {r.text("url"), r.text("filename"), r.optional_text("language")};
}

namespace {

// The body that {"__bytes": <index>} names, or null when the value is not such a reference.
std::shared_ptr<shell::PageBytes> named_body(
    const util::Json& value, const std::vector<std::shared_ptr<shell::PageBytes>>& bodies) {
  if (!value.is_object() || value.size() != 1) return nullptr;
  const auto index = value.find("__bytes");
  if (index == value.end()) return nullptr;
  if (!index->is_number_unsigned() || index->get<std::uint64_t>() >= bodies.size()) {
    throw util::JsonReadError("invalid value: no such bytes");
  }
  return bodies[index->get<std::size_t>()];
}

}  // namespace

BinaryDownloadParams read_binary_download_params(
    util::Json& value, const std::vector<std::shared_ptr<shell::PageBytes>>& bodies) {
  const util::RecordReader r(value, "BinaryDownloadParams");
  BinaryDownloadParams params{r.text("filename"), {}, r.optional_text("language")};
  // Bytes arrive as one binary value; take them over instead of copying tens of megabytes.
  const auto binary = value.find("binary");
  if (binary != value.end() && (params.body = named_body(*binary, bodies))) return params;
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
