/*
 * Tests the load-error page by cutting the JSON data out of the generated HTML and checking its
 * fields. data_of finds the script element by its exact opening tag and parses the text up to the
 * next closing tag. count tallies matches, including overlapping ones. One test checks that each
 * failure kind gets a distinct headline and non-empty detail in both languages. The other passes
 * an address full of markup and an invalid byte, and checks that it stays inside the data.
 */
#include "app/window/load_error_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace {

using app::PageLanguage;
using shell::LoadFailure;

// The data the page's script reads: the text of its one JSON script element.
nlohmann::json data_of(const std::string& page) {
  const std::string open = R"(<script type="application/json" id="failure">)";
  const auto start = page.find(open);
  EXPECT_NE(start, std::string::npos);
  // The first closing tag after the opening one ends the data, so this only finds the right end if
  // the page escapes any closing tag inside the address.
  const auto end = page.find("</script>", start);
  return nlohmann::json::parse(page.substr(start + open.size(), end - start - open.size()));
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  // Searching again from at + 1 instead of at + part.size() also counts matches that overlap.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

TEST(LoadErrorPage, EveryFailureHasItsOwnHeadlineInEachLanguage) {
  for (const auto language : {PageLanguage::English, PageLanguage::Chinese}) {
    std::set<std::string> headlines;
    for (const auto failure :
         {LoadFailure::Offline, LoadFailure::HostNotFound, LoadFailure::Refused,
          LoadFailure::Certificate, LoadFailure::Other, LoadFailure::Ended}) {
      const auto data = data_of(app::load_error_page(failure, "https://jobs.example/", language));
      headlines.insert(data["headline"].get<std::string>());
      EXPECT_FALSE(data["detail"].get<std::string>().empty());
      EXPECT_EQ(data["address"], "https://jobs.example/");
    }
    // Six failures giving six distinct entries in the set means no two failures share a headline
    // within one language.
    EXPECT_EQ(headlines.size(), 6U);
  }
  const auto chinese = data_of(
      app::load_error_page(LoadFailure::Refused, "https://jobs.example/", PageLanguage::Chinese));
  EXPECT_EQ(chinese["retry"], "重试");
  EXPECT_EQ(chinese["lang"], "zh-CN");
}

TEST(LoadErrorPage, AnAddressCannotBreakOutOfThePagesData) {
  const std::string address =
      "https://jobs.example/?q=</script><script>alert(1)</script>@script@failure\xff";
  const std::string page = app::load_error_page(LoadFailure::Other, address, PageLanguage::English);
  // The template's two script elements and nothing more.
  EXPECT_EQ(count(page, "</script>"), 2U);
  // An unescaped injected script would show up as this opening text as well as an extra closing
  // tag.
  EXPECT_EQ(count(page, "<script>alert"), 0U);
  const auto data = data_of(page);
  // The \xff byte is not valid UTF-8 and is expected back as U+FFFD, while the markup survives as
  // plain text inside the string.
  EXPECT_EQ(data["address"],
            "https://jobs.example/?q=</script><script>alert(1)</script>@script@failure\uFFFD");
  EXPECT_NE(page.find("retry.addEventListener"), std::string::npos);
}

}  // namespace
