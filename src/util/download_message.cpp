#include "util/download_message.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "util/utf8.h"

namespace util {

namespace {

struct Texts {
  std::string_view english;
  std::string_view chinese;
};

// Indexed by DownloadMessageKind.
constexpr std::array<Texts, 3> messages{{
    {"Start downloading~", "开始下载中~"},
    {"Download successful, saved to download directory~", "下载成功，已保存到下载目录~"},
    {"Download failed, please check your network connection~", "下载失败，请检查你的网络连接~"},
}};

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

bool is_chinese_language(std::optional<std::string> language) {
  if (!language) language = language_from_environment();
  return language && is_chinese(*language);
}

std::string get_download_message_with_lang(DownloadMessageKind kind,
                                           std::optional<std::string> language) {
  const Texts& texts = messages[static_cast<std::size_t>(kind)];
  return std::string(is_chinese_language(std::move(language)) ? texts.chinese : texts.english);
}

}  // namespace util
