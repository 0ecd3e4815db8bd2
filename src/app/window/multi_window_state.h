#pragma once
#include <cstdint>
#include <string>

#include "app/config/config.h"
#include "app/window/internal_url_pattern.h"
#include "util/guarded.h"

namespace app {

// Shared by every handler through the application handle: the configuration, the compiled pattern
// of internal addresses and the counter that names secondary windows.
class MultiWindowState {
 public:
  explicit MultiWindowState(std::shared_ptr<const Config> config)
      : config(std::move(config)),
        internal_urls(internal_url_pattern(this->config->main_window().internal_url_regex)) {}

  const std::shared_ptr<const Config> config;
  const std::shared_ptr<const shell::UrlPattern> internal_urls;

  // "selo-1", "selo-2", ...: numbers are never reused, and a failed build still uses one up.
  std::string next_window_label();

 private:
  util::Guarded<std::uint32_t> window_counter_{0u};
};

}  // namespace app
