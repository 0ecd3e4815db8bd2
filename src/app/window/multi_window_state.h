#pragma once
#include <cstdint>
#include <string>

#include "app/config/selo_config.h"
#include "app/window/internal_url_pattern.h"
#include "util/guarded.h"

namespace app {

// Shared by every handler through the application handle: both configurations, the compiled pattern
// of internal addresses and the counter that names secondary windows.
class MultiWindowState {
 public:
  MultiWindowState(ShellConfig shell, SeloConfig selo)
      : shell(std::move(shell)),
        selo(std::move(selo)),
        internal_urls(internal_url_pattern(
            this->selo.windows.empty() ? "" : this->selo.windows.front().internal_url_regex)) {}

  const ShellConfig shell;
  const SeloConfig selo;
  const std::shared_ptr<const shell::UrlPattern> internal_urls;

  // "selo-1", "selo-2", ...: numbers are never reused, and a failed build still uses one up.
  std::string next_window_label();

 private:
  util::Guarded<std::uint32_t> window_counter_{0u};
};

}  // namespace app
