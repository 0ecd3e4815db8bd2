#pragma once
// Names that nobody can guess: download tokens, tickets of page bodies, markers of dropped files.
#include <string>

namespace util {

// 128 random bits from the system's source, as 32 lower-case hex digits.
std::string random_token();

}  // namespace util
