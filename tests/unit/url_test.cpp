#include "shell/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase {
  std::string name;
  std::string text;
  bool absolute;
  std::string scheme;
  std::string host;
  std::string origin;
};

class Urls : public testing::TestWithParam<UrlCase> {};

TEST_P(Urls, AbsoluteUrlsGiveTheirLowerCaseSchemeHostAndOriginAndOthersNothing) {
  const auto& c = GetParam();
  const auto url = shell::parse_url(c.text);
  ASSERT_EQ(url.has_value(), c.absolute);
  if (!url) return;
  EXPECT_EQ(url->scheme, c.scheme);
  EXPECT_EQ(url->host, c.host);
  EXPECT_EQ(url->text, c.text);
  EXPECT_EQ(url->origin, c.origin);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Urls,
    testing::Values(UrlCase{"https", "https://jobs.example.org/a?b#c", true, "https",
                            "jobs.example.org", "https://jobs.example.org"},
                    UrlCase{"upper_case_scheme", "HTTPS://Jobs.Example.org/", true, "https",
                            "Jobs.Example.org", "https://Jobs.Example.org"},
                    UrlCase{"credentials_are_not_the_host", "http://user:pass@host.test:8080/",
                            true, "http", "host.test", "http://host.test:8080"},
                    UrlCase{"ipv6_host", "http://[::1]:8080/", true, "http", "[::1]",
                            "http://[::1]:8080"},
                    UrlCase{"own_scheme", "selo://localhost/index.html", true, "selo", "localhost",
                            "selo://localhost"},
                    UrlCase{"file_without_host", "file:///etc/passwd", true, "file", "", ""},
                    UrlCase{"mailto", "mailto:someone@example.org", true, "mailto", "", ""},
                    UrlCase{"tel", "tel:+441234", true, "tel", "", ""},
                    UrlCase{"data", "data:text/plain,hi", true, "data", "", ""},
                    UrlCase{"about_blank", "about:blank", true, "about", "", ""},
                    UrlCase{"relative_path", "jobs/42", false, "", "", ""},
                    UrlCase{"protocol_relative", "//example.org/x", false, "", "", ""},
                    UrlCase{"empty", "", false, "", "", ""},
                    UrlCase{"scheme_with_a_bad_character", "ht_tp://x.test/", false, "", "", ""},
                    UrlCase{"broken_authority", "http://exa mple.org/", false, "", "", ""}),
    [](const auto& test) { return test.param.name; });

}  // namespace
