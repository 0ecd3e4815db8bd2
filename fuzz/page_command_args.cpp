// The argument records of the page commands: any JSON value is read or refused with a
// JsonReadError, never anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/invoke/params.h"
#include "fuzz/must.h"
#include "util/json_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  util::Json value;
  try {
    value = util::parse_strict(text);
  } catch (const util::JsonReadError&) {
    return 0;
  }
  try {
    (void)app::read_download_file_params(value);
  } catch (const util::JsonReadError& refused) {
    MUST(refused.what()[0] != '\0');
  }
  try {
    (void)app::read_notification_params(value);
  } catch (const util::JsonReadError& refused) {
    MUST(refused.what()[0] != '\0');
  }
  try {
    (void)app::read_binary_download_params(value, {});
  } catch (const util::JsonReadError& refused) {
    MUST(refused.what()[0] != '\0');
  }
  return 0;
}
