// The window-state file: what parses is written back in a form that parses to the same states.
#include "shell/window_state_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/must.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto states = shell::parse_window_states(text)) {
    auto again = shell::parse_window_states(shell::format_window_states(*states));
    MUST(again && *again == *states);
  }
  return 0;
}
