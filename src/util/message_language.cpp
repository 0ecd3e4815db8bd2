#include "util/message_language.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "util/utf8.h"

namespace util {

namespace {

// Unlike the C library's locale precedence, LANG wins over LC_ALL here; the toasts have always
// been chosen in this order.
constexpr std::array<const char*, 4> language_variables{"LANG", "LC_ALL", "LC_MESSAGES",
                                                        "LANGUAGE"};

std::optional<std::string> language_from_environment() {
  for (const char* name : language_variables) {
    const char* value = std::getenv(name);
    if (value != nullptr && is_valid_utf8(value)) return value;
  }
  return std::nullopt;
}

bool is_chinese(std::string_view tag) {
  return tag.starts_with("zh") || tag.find("CN") != std::string_view::npos ||
         tag.find("TW") != std::string_view::npos || tag.find("HK") != std::string_view::npos;
}

}  // namespace

bool messages_in_chinese(std::optional<std::string> language) {
  if (!language) language = language_from_environment();
  return language && is_chinese(*language);
}

}  // namespace util
