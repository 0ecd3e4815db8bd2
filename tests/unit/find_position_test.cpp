#include "shell/find_position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Walk {
  const char* name;
  std::uint32_t count;
  // 'f' steps forward, 'b' backward.
  std::string steps;
  std::vector<std::string> texts;
};

class FindPositionWalks : public testing::TestWithParam<Walk> {};

TEST_P(FindPositionWalks, ReadAsTheSelectedMatchOfAll) {
  shell::FindPosition position;
  position.start(GetParam().count);
  std::vector<std::string> texts{position.text()};
  for (char step : GetParam().steps) {
    if (step == 'f') {
      position.forward();
    } else {
      position.backward();
    }
    texts.push_back(position.text());
  }
  EXPECT_EQ(texts, GetParam().texts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindPositionWalks,
    testing::Values(Walk{"forward_wraps_from_the_last_to_the_first",
                         3,
                         "fff",
                         {"1 of 3", "2 of 3", "3 of 3", "1 of 3"}},
                    Walk{"backward_wraps_from_the_first_to_the_last",
                         3,
                         "bbb",
                         {"1 of 3", "3 of 3", "2 of 3", "1 of 3"}},
                    Walk{"a_single_match_stays_selected", 1, "fb", {"1 of 1", "1 of 1", "1 of 1"}},
                    Walk{"without_matches_steps_do_nothing",
                         0,
                         "fb",
                         {"No matches", "No matches", "No matches"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FindPosition, ANewSearchStartsAtItsFirstMatch) {
  shell::FindPosition position;
  position.start(5);
  position.backward();
  position.start(2);
  EXPECT_EQ(position.text(), "1 of 2");
}

}  // namespace
