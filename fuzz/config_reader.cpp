// Both configuration documents: any text gives a record or a clean error text, and a record's
// window settings serialise to JSON that parses again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/config/selo_config.h"
#include "fuzz/must.h"
#include "util/json_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto selo = app::parse_selo_config(text)) {
    for (const app::WindowConfig& window : selo.value().windows) {
      const std::string serialised = app::serialize_window_config(window);
      MUST(util::Json::accept(serialised));
    }
  } else {
    MUST(!selo.error().empty());
  }
  if (auto shell = app::parse_shell_config(text); !shell) MUST(!shell.error().empty());
  return 0;
}
