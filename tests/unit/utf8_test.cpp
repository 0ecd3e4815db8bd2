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

}  // namespace
