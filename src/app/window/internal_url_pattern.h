#pragma once
#include <memory>
#include <string_view>

#include "shell/url_pattern.h"

namespace app {

// The configured internal_url_regex, compiled once at set-up. Empty means no pattern; a pattern
// RE2 cannot take is named once on the standard error stream and leaves no pattern, so that the
// domain rule decides.
std::shared_ptr<const shell::UrlPattern> internal_url_pattern(std::string_view source);

}  // namespace app
