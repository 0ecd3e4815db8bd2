#pragma once
// Case folding for protocol text (schemes, host names, media types), where the user's locale must
// play no part.
#include <string>
#include <string_view>

namespace util {

std::string ascii_lowercase(std::string_view text);

}  // namespace util
