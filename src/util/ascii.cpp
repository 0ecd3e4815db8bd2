/*
 * Lowercases only the ASCII letters A to Z; every other byte, including UTF-8, is copied
 * unchanged.
 */
#include "util/ascii.h"

namespace util {

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace util
