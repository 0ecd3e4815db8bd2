/*
 * Joins four 32-bit std::random_device draws, each printed as eight zero-padded hex digits.
 */
#include "util/random_token.h"

#include <cstdio>
#include <random>

namespace util {

std::string random_token() {
  std::random_device source;
  std::string token;
  for (int part = 0; part < 4; ++part) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(source()));
    token += hex;
  }
  return token;
}

}  // namespace util
