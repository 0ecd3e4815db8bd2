#pragma once
// UTF-8 checks for texts that come from the file system or the environment, where any bytes may
// turn up.
#include <string>
#include <string_view>

namespace util {

bool is_valid_utf8(std::string_view text);

// The longest start of valid UTF-8 `text` that has at most `max_bytes` bytes and does not end
// inside a character.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

// The text with each invalid sequence (its longest ill-formed start) replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

}  // namespace util
