/*
 * Unpacks each compiled-in Brotli text the first time any thread asks for it, into one
 * process-wide map keyed by the text's address, so later calls for the same text return the stored
 * string without decoding again.
 */
#include <brotli/decode.h>

#include <map>
#include <string>

#include "shell/embedded_data.h"
#include "util/fatal.h"
#include "util/guarded.h"

namespace shell {

std::string_view EmbeddedText::view() const {
  // Node-based, so a text once unpacked never moves.
  static util::Guarded<std::map<const EmbeddedText*, std::string>> unpacked;
  return unpacked.with([this](auto& texts) -> std::string_view {
    auto [found, added] = texts.try_emplace(this);
    if (added) {
      std::string& text = found->second;
      text.resize(original_size);
      std::size_t size = original_size;
      // The decoder must fill exactly the recorded original size; a shorter result counts as
      // corrupt.
      if (BrotliDecoderDecompress(brotli.size, brotli.bytes().data(), &size,
                                  reinterpret_cast<std::uint8_t*>(text.data())) !=
              BROTLI_DECODER_RESULT_SUCCESS ||
          size != original_size) {
        util::fatal("Failed to unpack compiled-in text", "corrupt data");
      }
    }
    return found->second;
  });
}

}  // namespace shell
