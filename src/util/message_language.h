#pragma once
// The language of the program's own messages (toasts, its load-error page): Chinese or English.
#include <optional>
#include <string>

namespace util {

// The language is the page's tag when given (even an empty one), else the first of LANG, LC_ALL,
// LC_MESSAGES and LANGUAGE that is set to valid UTF-8. Chinese for a tag that starts with "zh" or
// contains "CN", "TW" or "HK"; English otherwise.
bool messages_in_chinese(std::optional<std::string> language);

}  // namespace util
