#include "app/attention/unread_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "app/attention/attention.h"
#include "fakes.h"
#include "shell/unread_text.h"
#include "util/throttle.h"

namespace {

using Count = std::optional<std::uint64_t>;

TEST(UnreadCount, a_title_counts_only_when_it_starts_with_a_count_in_parentheses) {
  const std::pair<const char*, Count> cases[] = {
      {"(3) Messages", 3},
      {"(3)", 3},
      {"(0) Inbox", 0},
      {"(007) Bond", 7},
      {"(99999999999) x", 99999999999},
      {"(9007199254740991) x", 9007199254740991},
      {"(9007199254740992) x", std::nullopt},
      {"(99999999999999999999999) x", std::nullopt},
      {"(3", std::nullopt},
      {"(3)Messages", std::nullopt},
      {"(-1) x", std::nullopt},
      {"(+1) x", std::nullopt},
      {"(1.5) x", std::nullopt},
      {"() x", std::nullopt},
      {" (3) x", std::nullopt},
      {"Messages (3)", std::nullopt},
      {"(\xd9\xa3) \xd8\xb1\xd8\xb3\xd8\xa7\xd8\xa6\xd9\x84", std::nullopt},  // Arabic-Indic three
      {"(\xef\xbc\x93) x", std::nullopt},                                     // fullwidth three
      {"\xef\xbc\x88"
       "3\xef\xbc\x89 x",
       std::nullopt},  // fullwidth parentheses
      {"", std::nullopt},
      {"Messages", std::nullopt},
  };
  for (const auto& [title, count] : cases) EXPECT_EQ(app::count_in_title(title), count) << title;
}

TEST(UnreadCount, a_badge_is_a_whole_number_within_a_pages_exact_integers_or_null_for_none) {
  const std::pair<const char*, Count> cases[] = {
      {"5", 5},
      {"0", 0},
      {"null", 0},
      {"5.0", 5},
      {"9007199254740991", 9007199254740991},
      {"9007199254740992", std::nullopt},
      {"1e300", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"-1", std::nullopt},
      {"2.5", std::nullopt},
      {"\"5\"", std::nullopt},
      {"true", std::nullopt},
      {"[5]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const auto& [json, count] : cases)
    EXPECT_EQ(app::count_of_badge(util::Json::parse(json)), count) << json;
}

TEST(UnreadCount, the_badge_rules_once_used_and_only_a_rise_asks_for_attention) {
  app::UnreadCount unread;
  struct Step {
    char source;  // 't': a title's count, 'b': the badge
    Count count;
    std::uint64_t shown;
    bool grew;
  };
  const Step steps[] = {
      {'t', 2, 2, true},  {'t', std::nullopt, 0, false},
      {'t', 4, 4, true},  {'t', 1, 1, false},
      {'b', 1, 1, false}, {'t', 9, 1, false},
      {'b', 0, 0, false}, {'t', 9, 0, false},
      {'b', 3, 3, true},
  };
  for (const Step& step : steps) {
    const auto change =
        step.source == 'b' ? unread.set_badge(*step.count) : unread.set_title_count(step.count);
    EXPECT_EQ(change.shown, step.shown);
    EXPECT_EQ(change.grew, step.grew) << step.shown;
  }
}

TEST(UnreadCount, only_the_sites_pages_in_the_main_window_count_by_title) {
  fakes::FakeApp app;
  auto main_window = app.add_window("selo");
  auto other = app.add_window("selo-1");
  app.manage(std::make_shared<app::UnreadCount>());
  const std::string start = "https://jobs.example.org/start";
  app::note_page_title(app, {"selo", "(5) Evil", "https://example.net/"}, start);
  app::note_page_title(app, {"selo", "(5) Plain", "http://jobs.example.org/"}, start);
  app::note_page_title(app, {"selo-1", "(5) Popup", "https://jobs.example.org/"}, start);
  EXPECT_TRUE(app.unread_counts.empty());
  app::note_page_title(app, {"selo", "(5) Messages", "https://www.example.org/inbox"}, start);
  EXPECT_EQ(app.unread_counts, std::vector<std::uint64_t>{5});
  EXPECT_TRUE(main_window->attention_requested);
  EXPECT_FALSE(other->attention_requested);
  // A foreign page's title neither counts nor clears.
  app::note_page_title(app, {"selo", "Sign in", "https://accounts.example.net/"}, start);
  app::note_page_title(app, {"selo", "Messages", "https://www.example.org/inbox"}, start);
  EXPECT_EQ(app.unread_counts, (std::vector<std::uint64_t>{5, 0}));
}

TEST(UnreadText, the_icon_shows_at_most_two_figures) {
  const std::tuple<std::uint64_t, const char*, const char*> cases[] = {
      {0, "", ""},
      {1, "1", "1 unread"},
      {99, "99", "99 unread"},
      {100, "99+", "100 unread"},
      {9007199254740991, "99+", "9007199254740991 unread"},
  };
  for (const auto& [count, badge, tooltip] : cases) {
    EXPECT_EQ(shell::unread_badge_text(count), badge);
    EXPECT_EQ(shell::unread_tooltip_text(count), tooltip);
  }
}

TEST(Throttle, a_flood_of_changes_goes_out_a_few_times_a_second_the_last_one_included) {
  using namespace std::chrono_literals;
  util::Throttle throttle(250ms);
  util::Throttle::Clock::time_point now{};
  std::optional<util::Throttle::Clock::time_point> due;
  int sends = 0;
  auto run_due = [&] {
    if (due && *due <= now) {
      throttle.sent(now);
      ++sends;
      due.reset();
    }
  };
  // Ten thousand changes a second for two seconds.
  for (int i = 0; i < 20000; ++i) {
    now += 100us;
    run_due();
    if (auto wait = throttle.changed(now)) {
      if (*wait == 0s) {
        throttle.sent(now);
        ++sends;
      } else {
        due = now + *wait;
      }
    }
  }
  EXPECT_LE(sends, 9);
  EXPECT_GE(sends, 8);
  // The last change waits for its turn and is not lost.
  ASSERT_TRUE(due.has_value());
  EXPECT_LE(*due - now, 250ms);
  now = *due;
  run_due();
  // After a quiet interval the next change goes out at once.
  now += 1s;
  EXPECT_EQ(throttle.changed(now), util::Throttle::Clock::duration::zero());
}

}  // namespace
