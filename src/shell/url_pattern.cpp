#include "shell/url_pattern.h"

#include <re2/re2.h>

namespace shell {

util::Result<std::shared_ptr<const UrlPattern>> UrlPattern::compile(std::string_view source) {
  RE2::Options options;
  // The error goes to the caller, which says it once; RE2 would print it again on its own.
  options.set_log_errors(false);
  auto compiled = std::make_unique<RE2>(re2::StringPiece(source.data(), source.size()), options);
  if (!compiled->ok()) return util::Error{compiled->error()};
  return std::make_shared<const UrlPattern>(std::move(compiled));
}

UrlPattern::UrlPattern(std::unique_ptr<re2::RE2> compiled) : compiled_(std::move(compiled)) {}

UrlPattern::~UrlPattern() = default;

std::optional<bool> UrlPattern::matches(std::string_view url) const {
  if (url.size() > max_input_length) return std::nullopt;
  return RE2::PartialMatch(re2::StringPiece(url.data(), url.size()), *compiled_);
}

}  // namespace shell
