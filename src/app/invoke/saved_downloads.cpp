/*
 * Keeps recently saved files behind random tokens in a guarded deque, oldest first, so add and
 * find may run on different threads; show_download_in_folder resolves a token through the app's
 * SavedDownloads state.
 */
#include "app/invoke/saved_downloads.h"

#include <algorithm>

#include "util/random_token.h"

namespace app {

std::string SavedDownloads::add(std::filesystem::path file) {
  std::string token = util::random_token();
  saved_.with([&](auto& saved) {
    saved.emplace_back(token, std::move(file));
    // Past max_kept the oldest entry drops: the 33rd add forgets the first token.
    if (saved.size() > max_kept) saved.pop_front();
  });
  return token;
}

std::optional<std::filesystem::path> SavedDownloads::find(const std::string& token) {
  return saved_.with([&](const auto& saved) -> std::optional<std::filesystem::path> {
    // A linear search over at most 32 entries.
    const auto found = std::find_if(saved.begin(), saved.end(),
                                    [&](const auto& entry) { return entry.first == token; });
    if (found == saved.end()) return std::nullopt;
    return found->second;
  });
}

util::Status show_download_in_folder(shell::App& app, const std::string& token) {
  auto saved = app.state<SavedDownloads>();
  // No registered SavedDownloads state is treated like an unknown token.
  const auto file = saved ? saved->find(token) : std::nullopt;
  if (!file) return util::error("Unknown download");
  return app.show_in_folder(*file);
}

}  // namespace app
