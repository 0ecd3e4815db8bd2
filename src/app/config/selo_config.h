#pragma once
// The wrapper configuration compiled into the program: what distinguishes one wrapped site from
// another.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace app {

// A value per operating system; the member of the system the program is built for is the one read.
template <class T>
struct PlatformSpecific {
  T macos;
  T linux;
  T windows;

  const T& current() const {
#if defined(__APPLE__)
    return macos;
#elif defined(_WIN32)
    return windows;
#else
    return linux;
#endif
  }
};

// Field order is the key order of the serialised form every page receives.
struct WindowConfig {
  std::string url;
  bool hide_title_bar = false;
  bool fullscreen = false;
  bool maximize = false;
  double width = 0;
  double height = 0;
  bool resizable = true;
  std::string url_type;
  bool always_on_top = false;
  bool dark_mode = false;
  bool disabled_web_shortcuts = false;
  std::string activation_shortcut;
  bool hide_on_close = false;
  bool incognito = false;
  std::optional<std::string> title;
  bool enable_wasm = false;
  bool enable_drag_drop = true;
  bool new_window = false;
  bool start_to_tray = false;
  bool force_internal_navigation = false;
  std::string internal_url_regex;
  std::uint32_t zoom = 100;
  double min_width = 0;
  double min_height = 0;
  bool ignore_certificate_errors = false;
};

struct SeloConfig {
  std::vector<WindowConfig> windows;
  PlatformSpecific<std::string> user_agent;
  PlatformSpecific<bool> system_tray;
  std::string system_tray_path;
  std::string proxy_url;
  bool multi_instance = false;
  bool multi_window = false;
};

// The window shell's own configuration document; the program reads only the product name from it
// and keeps the whole document for whoever builds windows.
struct ShellConfig {
  std::optional<std::string> product_name;
  std::string identifier;
  std::string version;
};

util::Result<SeloConfig> parse_selo_config(std::string_view text);
util::Result<ShellConfig> parse_shell_config(std::string_view text);

// Both compiled documents; a document that does not parse ends the process.
struct LoadedConfig {
  SeloConfig selo;
  ShellConfig shell;
};
LoadedConfig load_embedded_config();

// Compact JSON in declaration order: 1200 as 1200.0, title null when absent, non-finite sizes null.
std::string serialize_window_config(const WindowConfig& config);

}  // namespace app
