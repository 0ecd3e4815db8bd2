#include "shell/url_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "app/window/internal_url_pattern.h"

namespace {

// An address of exactly the longest length the pattern is run on.
std::string address_of_length(std::string start, std::size_t length, char filler = 'a') {
  start.resize(length, filler);
  return start;
}

TEST(UrlPattern, decides_like_a_search_for_the_pattern_in_the_address) {
  const std::size_t limit = shell::UrlPattern::max_input_length;
  const std::string long_site_address = address_of_length("https://a.b.c.example.com/", limit);
  const std::string long_other_address = address_of_length("https://a.b.c.example.net/", limit);
  std::string many_hosts = "^https://(?:host0";
  for (int host = 1; host < 1250; ++host) many_hosts += "|host" + std::to_string(host);
  many_hosts += R"()\.example\.com/)";
  ASSERT_GT(many_hosts.size(), 10000u);
  const struct {
    const char* pattern;
    std::string address;
    bool internal;
  } cases[] = {
      // A repeated label group: safe, and JavaScript-like engines' guards refused it.
      {R"(^https://(?:[a-z]+\.)*example\.com/)", "https://jobs.eu.example.com/offer/1", true},
      {R"(^https://(?:[a-z]+\.)*example\.com/)", "https://example.com.evil.net/", false},
      {R"(^https://(?:[a-z]+\.)*example\.com/)", long_site_address, true},
      // Patterns that backtrack for minutes in such engines, decided on the longest addresses.
      {R"(^https://(.*)\.(.*)\.(.*)\.example\.com/)", long_site_address, true},
      {R"(^https://(.*)\.(.*)\.(.*)\.example\.com/)", long_other_address, false},
      {R"(^(.*)(.*)(.*)(.*)x$)", address_of_length("https://example.com/", limit), false},
      {R"(^(.*)(.*)(.*)(.*)x$)", address_of_length("https://example.com/", limit - 1) + "x", true},
      // Unanchored, as JavaScript's test is; case counts.
      {R"(docs\.example\.com)", "https://www.example.org/?next=https://docs.example.com/", true},
      {R"(docs\.example\.com)", "https://DOCS.EXAMPLE.COM/", false},
      {R"((?i)docs\.example\.com)", "https://DOCS.EXAMPLE.COM/", true},
      // Unicode classes match the address's characters as UTF-8.
      {R"(^https://\p{Han}+\.example/)", "https://\xe6\xb1\x82\xe8\x81\x8c.example/", true},
      {R"(^https://\p{Han}+\.example/)", "https://jobs.example/", false},
      // An empty pattern matches everything; the program never compiles one (see below).
      {"", "https://example.net/", true},
      // Ten thousand characters of hosts.
      {many_hosts.c_str(), "https://host1249.example.com/jobs", true},
      {many_hosts.c_str(), "https://host1250.example.com/jobs", false},
  };
  for (const auto& c : cases) {
    const auto pattern = shell::UrlPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern.value()->matches(c.address), c.internal)
        << c.pattern << " on " << c.address.substr(0, 60);
  }
}

TEST(UrlPattern, addresses_longer_than_the_limit_are_left_to_the_other_rule) {
  const auto pattern = shell::UrlPattern::compile("example");
  ASSERT_TRUE(pattern);
  const std::size_t limit = shell::UrlPattern::max_input_length;
  EXPECT_EQ(pattern.value()->matches(address_of_length("https://example.com/", limit)), true);
  EXPECT_EQ(pattern.value()->matches(address_of_length("https://example.com/", limit + 1)),
            std::nullopt);
  EXPECT_EQ(pattern.value()->matches("data:text/plain," + std::string(5 << 20, 'x')), std::nullopt);
}

TEST(UrlPattern, what_re2_cannot_take_is_refused_with_its_reason) {
  const struct {
    std::string pattern;
    const char* reason;
  } refused[] = {
      {R"(^https://(\w+)\.\1\.example/)", "invalid escape sequence"},
      {R"(^https://(?=jobs)\w+\.example/)", "invalid perl operator"},
      {R"(^https://(?!ads)\w+\.example/)", "invalid perl operator"},
      {R"((?<=https://)example)", "invalid perl operator"},
      {R"(^https://(?<host>[a-z]+)\.example/)", "invalid perl operator"},
      // JavaScript-only syntax.
      {R"(^https://\u0061pp\.example/)", "invalid escape sequence: \\u"},
      {"^https://[^]*", "missing ]"},
      {"(", "missing )"},
      // Repetition counts beyond 1000, which would build an automaton too large.
      {"^https://(?:[a-z]{1,100}\\.){1,100}example/", "invalid repetition size"},
  };
  for (const auto& c : refused) {
    const auto pattern = shell::UrlPattern::compile(c.pattern);
    ASSERT_FALSE(pattern) << c.pattern.substr(0, 60);
    EXPECT_NE(pattern.error().find(c.reason), std::string::npos)
        << c.pattern.substr(0, 60) << ": " << pattern.error();
  }
}

TEST(InternalUrlPattern, empty_or_refused_leaves_no_pattern_and_a_refusal_is_said_once) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::internal_url_pattern(""), nullptr);
  EXPECT_EQ(app::internal_url_pattern(R"((a)\1)"), nullptr);
  EXPECT_NE(app::internal_url_pattern(R"(^https://(?:[a-z]+\.)*example\.com/)"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Selo] Invalid internal_url_regex pattern: invalid escape sequence: \\1\n");
}

}  // namespace
