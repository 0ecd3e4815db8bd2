/*
 * Checks that usable_activation_token passes on, unchanged, tokens of the shapes window systems
 * hand out, non-ASCII ones included. It refuses empty, overlong, ill-formed or cut-off UTF-8, and
 * tokens holding a newline or a zero byte.
 */
#include "shell/activation_token.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(ActivationToken, only_a_short_printable_utf8_token_is_handed_to_the_window_system) {
  // The s suffix keeps the zero byte inside the string; built from a plain char pointer, the token
  // would end at it.
  const struct {
    const char* name;
    std::string token;
    bool usable;
  } cases[] = {
      {"wlroots", "d91010dc87983e0ff9422f2cb2bae9f8", true},
      {"X11 startup id", "xfce4-panel/|usr|bin|harlune/1234-0-host_TIME8765", true},
      {"non-ASCII", "kwin-ünï-🙂", true},
      {"at the bound", std::string(shell::max_activation_token_bytes, 'a'), true},
      {"empty", "", false},
      {"over the bound", std::string(shell::max_activation_token_bytes + 1, 'a'), false},
      {"10 KiB", std::string(10 * 1024, 'a'), false},
      {"not UTF-8", "token\xff\xfe", false},
      {"cut inside a character", "token\xc3", false},
      {"a newline", "token\nREMOVE ID=x", false},
      {"a zero byte", "tok\0en"s, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto usable = shell::usable_activation_token(c.token);
    EXPECT_EQ(usable.has_value(), c.usable);
    if (usable) {
      EXPECT_EQ(*usable, c.token);
    }
  }
}

}  // namespace
