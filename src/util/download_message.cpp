/*
 * Picks a download toast text from a table indexed by the enum's value, taking the Chinese or
 * English column as util::messages_in_chinese decides for the given or environment language.
 */
#include "util/download_message.h"

#include <array>
#include <string_view>

#include "util/message_language.h"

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

}  // namespace

std::string get_download_message_with_lang(DownloadMessageKind kind,
                                           std::optional<std::string> language) {
  // The cast ties the enum's order to the table's rows: Start 0, Success 1, Failure 2.
  const Texts& texts = messages[static_cast<std::size_t>(kind)];
  return std::string(messages_in_chinese(std::move(language)) ? texts.chinese : texts.english);
}

}  // namespace util
