#pragma once
// Texts of the download toasts, in Chinese or English.
#include <optional>
#include <string>

namespace util {

enum class DownloadMessageKind { Start, Success, Failure };

// The language is the page's tag when given (even an empty one), else the first of LANG, LC_ALL,
// LC_MESSAGES and LANGUAGE that is set to valid UTF-8. Chinese for a tag that starts with "zh" or
// contains "CN", "TW" or "HK"; English otherwise.
std::string get_download_message_with_lang(DownloadMessageKind kind,
                                           std::optional<std::string> language);
// Whether the download texts for this tag (or, without one, the environment) are Chinese.
bool is_chinese_language(std::optional<std::string> language);

}  // namespace util
