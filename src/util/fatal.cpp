/*
 * Builds the whole line first so it goes out in one fwrite call, flushed before the abort.
 */
#include "util/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace util {

void fatal(std::string_view message, std::string_view error) {
  std::string line(message);
  if (!error.empty()) {
    line += ": ";
    line += error;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace util
