// The link decision with the configured pattern of internal addresses: the time shell::UrlPattern
// takes per 2,048-character address (the longest it matches), for hostile patterns (ones a
// backtracking engine spends seconds to minutes on) and ordinary ones, against a search for a plain
// word in the same addresses. Prints one JSON row per pattern for bench/run: the time per decision
// in microseconds, one sample per round of decisions over every address.
//
//   url_pattern_bench [--rounds 200]
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/url_pattern.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string of_longest_length(std::string start, char filler) {
  start.resize(shell::UrlPattern::max_input_length, filler);
  return start;
}

// Addresses a link may have: the site's own, another site, one that almost ends as a hostile
// pattern wants, a run of one letter, and a thousand dots (where a backtracking engine takes about
// a second over the first hostile pattern).
std::vector<std::string> addresses() {
  std::string dotted = "https://";
  while (dotted.size() < shell::UrlPattern::max_input_length) dotted += "a.";
  dotted.resize(shell::UrlPattern::max_input_length);
  return {
      of_longest_length("https://jobs.eu.example.com/offer/42?q=", 'a'),
      of_longest_length("https://a.b.c.example.net/search?q=", 'z'),
      of_longest_length("https://www.example.org/", 'x') + "y",
      of_longest_length("", 'a'),
      dotted,
  };
}

std::string many_hosts() {
  std::string pattern = "^https://(?:host0";
  for (int host = 1; host < 1250; ++host) pattern += "|host" + std::to_string(host);
  return pattern + R"()\.example\.com/)";
}

// Microseconds per decision over all addresses, one sample per round.
std::vector<double> time_decisions(const shell::UrlPattern& pattern,
                                   const std::vector<std::string>& urls, int rounds) {
  std::vector<double> samples;
  int internal = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    for (const std::string& url : urls) internal += pattern.matches(url).value_or(false) ? 1 : 0;
    const std::chrono::duration<double, std::micro> took = Clock::now() - start;
    samples.push_back(took.count() / static_cast<double>(urls.size()));
  }
  // Keeps the matches from being optimised away.
  if (internal < 0) std::abort();
  return samples;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 200;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  const struct {
    std::string label;
    std::string source;
  } patterns[] = {
      {"hostile ^https://(.*)\\.(.*)\\.(.*)\\.example\\.com/",
       R"(^https://(.*)\.(.*)\.(.*)\.example\.com/)"},
      {"hostile ^(.*)(.*)(.*)(.*)x$", R"(^(.*)(.*)(.*)(.*)x$)"},
      {"hostile (a|aa)*b", R"((a|aa)*b)"},
      {"ordinary ^https://(?:[a-z]+\\.)*example\\.com/", R"(^https://(?:[a-z]+\.)*example\.com/)"},
      {"ordinary ^https://(www\\.)?example\\.org/", R"(^https://(www\.)?example\.org/)"},
      {"1,250 hosts in one alternation (10 kB)", many_hosts()},
  };
  const auto urls = addresses();
  const auto word = shell::UrlPattern::compile("example");
  if (!word) return 1;
  for (const auto& p : patterns) {
    const auto pattern = shell::UrlPattern::compile(p.source);
    if (!pattern) {
      std::cerr << p.label << ": " << pattern.error() << "\n";
      return 1;
    }
    // Warm both up once: the first matches build RE2's automaton.
    (void)time_decisions(*pattern.value(), urls, 1);
    (void)time_decisions(*word.value(), urls, 1);
    nlohmann::json row = {
        {"measure", "link decision, 2,048-char address, " + p.label +
                        " (bare: RE2 search for a word in the same addresses)"},
        {"unit", "us"},
        {"ours", time_decisions(*pattern.value(), urls, rounds)},
        {"bare", time_decisions(*word.value(), urls, rounds)},
    };
    std::cout << row.dump() << std::endl;
  }
  return 0;
}
