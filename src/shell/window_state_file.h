#pragma once
// The window-state file ".window-state.json": one object from window label to saved state.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace shell {

inline constexpr std::string_view window_state_file_name = ".window-state.json";

// Inner size and outer position in physical pixels, and the states of one window.
struct WindowState {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  // Where the window was before its last move: a maximized window goes back here.
  std::int32_t prev_x = 0;
  std::int32_t prev_y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  bool operator==(const WindowState&) const = default;
};

using WindowStates = std::map<std::string, WindowState>;

// Nothing unless the text is an object of complete states: every state needs all ten keys with
// values of the right type and range.
std::optional<WindowStates> parse_window_states(std::string_view text);
// Pretty-printed with two spaces, the keys of each state in the order of WindowState.
std::string format_window_states(const WindowStates& states);

// A missing or unparsable file gives no states; one that cannot be read (not a regular file, too
// large, refused by the system) gives the reason.
util::Result<WindowStates> read_window_state_file(const std::filesystem::path& dir);
// Creates the directory with its parents and replaces the file as one step.
util::Status write_window_state_file(const std::filesystem::path& dir, const WindowStates& states);

}  // namespace shell
