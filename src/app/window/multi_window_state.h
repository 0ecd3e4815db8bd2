#pragma once
#include <cstdint>
#include <string>

#include "app/config/selo_config.h"
#include "util/guarded.h"

namespace app {

// Shared by every handler through the application handle: both configurations and the counter that
// names secondary windows.
class MultiWindowState {
 public:
  MultiWindowState(ShellConfig shell, SeloConfig selo)
      : shell(std::move(shell)), selo(std::move(selo)) {}

  const ShellConfig shell;
  const SeloConfig selo;

  // "selo-1", "selo-2", ...: numbers are never reused, and a failed build still uses one up.
  std::string next_window_label();

 private:
  util::Guarded<std::uint32_t> window_counter_{0u};
};

}  // namespace app
