// A later launch's hand-over message: decoding never fails badly, and what decodes encodes back to
// a message that decodes the same.
#include "shell/handover_message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/must.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto handover = shell::decode_handover(text)) {
    auto again = shell::decode_handover(shell::encode_handover(*handover));
    MUST(again && *again == *handover);
  }
  return 0;
}
