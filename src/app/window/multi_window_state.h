#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "app/config/selo_config.h"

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
  std::mutex counter_mutex_;
  std::uint32_t window_counter_ = 0;
};

}  // namespace app
