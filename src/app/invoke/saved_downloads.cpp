#include "app/invoke/saved_downloads.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "util/message_language.h"
#include "util/toast.h"

namespace app {

namespace {

std::string random_token() {
  std::random_device source;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
    token += part;
  }
  return token;
}

}  // namespace

std::string SavedDownloads::add(std::filesystem::path file) {
  std::string token = random_token();
  saved_.with([&](auto& saved) {
    saved.emplace_back(token, std::move(file));
    if (saved.size() > max_kept) saved.pop_front();
  });
  return token;
}

std::optional<std::filesystem::path> SavedDownloads::find(const std::string& token) {
  return saved_.with([&](const auto& saved) -> std::optional<std::filesystem::path> {
    const auto found = std::find_if(saved.begin(), saved.end(),
                                    [&](const auto& entry) { return entry.first == token; });
    if (found == saved.end()) return std::nullopt;
    return found->second;
  });
}

void offer_saved_download(shell::App& app, std::filesystem::path file,
                          const std::optional<std::string>& language) {
  auto saved = app.state<SavedDownloads>();
  if (!saved) return;
  const std::string label =
      util::messages_in_chinese(language) ? "在文件夹中显示" : "Show in folder";
  util::offer_show_in_folder(app, label, saved->add(std::move(file)));
}

util::Status show_download_in_folder(shell::App& app, const std::string& token) {
  auto saved = app.state<SavedDownloads>();
  const auto file = saved ? saved->find(token) : std::nullopt;
  if (!file) return util::error("Unknown download");
  return app.show_in_folder(*file);
}

}  // namespace app
