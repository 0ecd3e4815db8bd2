#pragma once
// A pattern that claims addresses for the program's windows, matched in time linear in the address
// and the pattern (RE2 has no backtracking), so that no pattern can make a link decision slow,
// whatever it is.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "util/result.h"

namespace re2 {
class RE2;
}

namespace shell {

class UrlPattern {
 public:
  // Longer addresses are not run through the pattern (a data URL can be megabytes): the caller's
  // other rule decides them.
  static constexpr std::size_t max_input_length = 2048;

  // RE2's syntax; the error names what RE2 refused (a backreference, a lookaround, a pattern too
  // large to compile).
  static util::Result<std::shared_ptr<const UrlPattern>> compile(std::string_view source);

  explicit UrlPattern(std::unique_ptr<re2::RE2> compiled);
  ~UrlPattern();

  // Whether the pattern matches anywhere in the address (as JavaScript's RegExp test does); nothing
  // for an address longer than max_input_length.
  std::optional<bool> matches(std::string_view url) const;

 private:
  std::unique_ptr<re2::RE2> compiled_;
};

}  // namespace shell
