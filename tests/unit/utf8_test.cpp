#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  std::string name;
  std::string input;
  std::string lossy;  // equal to the input exactly when it is valid
};

const std::string fffd = "\uFFFD";

class Utf8 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8, ValidTextPassesAndEachIllFormedPartBecomesOneReplacement) {
  const auto& c = GetParam();
  EXPECT_EQ(util::is_valid_utf8(c.input), c.input == c.lossy);
  EXPECT_EQ(util::utf8_lossy(c.input), c.lossy);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8,
                         testing::Values(Utf8Case{"ascii", "report.pdf", "report.pdf"},
                                         Utf8Case{"two_to_four_bytes", "é下载😀", "é下载😀"},
                                         Utf8Case{"stray_byte",
                                                  "a\xFF"
                                                  "b",
                                                  "a" + fffd + "b"},
                                         Utf8Case{"cut_off_at_the_end", "a\xE4\xB8", "a" + fffd},
                                         Utf8Case{"cut_off_before_ascii", "\xE4\xB8z", fffd + "z"},
                                         Utf8Case{"overlong_slash", "\xC0\xAF", fffd + fffd},
                                         Utf8Case{"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
                                         Utf8Case{"above_unicode", "\xF4\x90\x80\x80",
                                                  fffd + fffd + fffd + fffd},
                                         Utf8Case{"lone_continuation", "\x80", fffd}),
                         [](const auto& test) { return test.param.name; });

TEST(Utf8Prefix, cuts_only_between_characters) {
  const std::string text = "a\u00e9\u4e0b\U0001F600";  // 1 + 2 + 3 + 4 bytes
  const std::pair<std::size_t, std::string_view> cases[] = {
      {0, ""},
      {1, "a"},
      {2, "a"},
      {3, "a\u00e9"},
      {5, "a\u00e9"},
      {6, "a\u00e9\u4e0b"},
      {9, "a\u00e9\u4e0b"},
      {10, text},
      {99, text},
  };
  for (const auto& [max_bytes, prefix] : cases) {
    EXPECT_EQ(util::utf8_prefix(text, max_bytes), prefix) << max_bytes;
  }
}

}  // namespace
