#pragma once
// The files the program saved lately, known to the page only by a token: the success toast's
// "Show in folder" button names its file by token, so that no page names a path for the file
// manager.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "shell/app.h"
#include "util/guarded.h"
#include "util/result.h"

namespace app {

class SavedDownloads {
 public:
  // The latest ones are kept; a token of an older one names nothing.
  static constexpr std::size_t max_kept = 32;

  // A fresh, unguessable token for the file.
  std::string add(std::filesystem::path file);
  std::optional<std::filesystem::path> find(const std::string& token);

 private:
  util::Guarded<std::deque<std::pair<std::string, std::filesystem::path>>> saved_;
};

// Opens the folder of the saved download the token names, the file selected. Errors: "Unknown
// download" for a token that names none (any more), or the desktop's error text.
util::Status show_download_in_folder(shell::App& app, const std::string& token);

}  // namespace app
