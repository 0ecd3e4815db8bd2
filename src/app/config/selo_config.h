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

// The window settings, each described once: type, name (the key in the configuration and in the
// serialised form), the value a record starts with, and whether the key may be left out (then that
// value stands). Order is the key order of the serialised form every page receives.
#define SELO_WINDOW_CONFIG_FIELDS(REQUIRED, OPTIONAL)       \
  REQUIRED(std::string, url, {})                            \
  REQUIRED(bool, hide_title_bar, false)                     \
  REQUIRED(bool, fullscreen, false)                         \
  REQUIRED(bool, maximize, false)                           \
  REQUIRED(double, width, 0)                                \
  REQUIRED(double, height, 0)                               \
  REQUIRED(bool, resizable, true)                           \
  REQUIRED(std::string, url_type, {})                       \
  REQUIRED(bool, always_on_top, false)                      \
  REQUIRED(bool, dark_mode, false)                          \
  REQUIRED(bool, disabled_web_shortcuts, false)             \
  REQUIRED(std::string, activation_shortcut, {})            \
  REQUIRED(bool, hide_on_close, false)                      \
  REQUIRED(bool, incognito, false)                          \
  OPTIONAL(std::optional<std::string>, title, std::nullopt) \
  REQUIRED(bool, enable_wasm, false)                        \
  REQUIRED(bool, enable_drag_drop, true)                    \
  OPTIONAL(bool, new_window, false)                         \
  REQUIRED(bool, start_to_tray, false)                      \
  OPTIONAL(bool, force_internal_navigation, false)          \
  OPTIONAL(std::string, internal_url_regex, {})             \
  OPTIONAL(std::uint32_t, zoom, 100)                        \
  OPTIONAL(double, min_width, 0)                            \
  OPTIONAL(double, min_height, 0)                           \
  OPTIONAL(bool, ignore_certificate_errors, false)

struct WindowConfig {
#define SELO_DECLARE_FIELD(type, name, initial) type name = initial;
  SELO_WINDOW_CONFIG_FIELDS(SELO_DECLARE_FIELD, SELO_DECLARE_FIELD)
#undef SELO_DECLARE_FIELD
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

// Compact JSON in declaration order: 1200 as 1200.0, title null when absent, non-finite sizes null.
std::string serialize_window_config(const WindowConfig& config);

}  // namespace app
