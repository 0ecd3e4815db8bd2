// Accelerator texts: a parse error or a combination whose canonical text parses to the same.
#include "shell/accelerator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/must.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto accelerator = shell::parse_accelerator(text)) {
    auto again = shell::parse_accelerator(shell::to_text(accelerator.value()));
    MUST(again && again.value() == accelerator.value());
  } else {
    MUST(!accelerator.error().empty());
  }
  return 0;
}
