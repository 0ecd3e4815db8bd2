/*
 * Compiles the configured pattern of internal addresses; an empty source or a compile error,
 * reported on the standard error stream, gives no pattern.
 */
#include "app/window/internal_url_pattern.h"

#include <iostream>

namespace app {

std::shared_ptr<const shell::UrlPattern> internal_url_pattern(std::string_view source) {
  if (source.empty()) return nullptr;
  auto pattern = shell::UrlPattern::compile(source);
  if (!pattern) {
    std::cerr << "[Selo] Invalid internal_url_regex pattern: " << pattern.error() << std::endl;
    return nullptr;
  }
  return std::move(pattern).value();
}

}  // namespace app
