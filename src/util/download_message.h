#pragma once
// Texts of the download toasts, in Chinese or English.
#include <optional>
#include <string>

namespace util {

enum class DownloadMessageKind { Start, Success, Failure };

// In the language util::messages_in_chinese chooses for `language`.
std::string get_download_message_with_lang(DownloadMessageKind kind,
                                           std::optional<std::string> language);

}  // namespace util
