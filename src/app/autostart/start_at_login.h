#pragma once
// The menu's "Start at Login": whether the autostart entry is there, shown as the item's check
// mark, and writing or removing it. The disk is touched on the runtime's workers only.
#include <filesystem>
#include <string>

#include "shell/app.h"
#include "util/result.h"

namespace app {

inline constexpr std::string_view start_at_login_item = "start_at_login";

struct StartAtLogin {
  // The autostart folder's entry for this application.
  std::filesystem::path entry;
  // The entry's name and icon.
  std::string name;
  std::string icon;
};

// Writes the entry unless one is there already (a user's own edits stay as they are). The folder
// is made when missing.
util::Status write_autostart_entry(const StartAtLogin& login,
                                   const std::filesystem::path& executable);
util::Status remove_autostart_entry(const StartAtLogin& login);

// Checks the menu item when the entry is there, in the background.
void show_start_at_login(shell::App& app);
// Writes the entry when it is not there, removes it when it is, then shows what is there; a failure
// is shown as a toast.
void toggle_start_at_login(shell::App& app);

}  // namespace app
