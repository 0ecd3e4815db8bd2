#pragma once
// The XDG autostart entry that starts the program when the user logs in, in the background: hidden
// in the tray when the tray is on, otherwise shown as at any start.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The argument the entry starts the program with.
inline constexpr std::string_view autostart_argument = "--autostart";

// True when the arguments (the program's name first) ask for a start from the autostart entry.
bool is_autostart_launch(const std::vector<std::string>& args);

// `argument` as one argument of a desktop entry's Exec key, escaped for the key's string value.
std::string exec_argument(std::string_view argument);

// The whole entry for the program at `executable`.
std::string autostart_entry_text(std::string_view name, const std::filesystem::path& executable,
                                 std::string_view icon);

// Where the entry of the application with this identifier lives under the user's configuration
// folder ($XDG_CONFIG_HOME).
std::filesystem::path autostart_entry_path(const std::filesystem::path& config_dir,
                                           std::string_view identifier);

}  // namespace app
