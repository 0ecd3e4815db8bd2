#include "shell/spell_languages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  std::vector<std::string> locale_names;
  std::vector<std::string> languages;
};

class SpellLanguages : public testing::TestWithParam<Case> {};

TEST_P(SpellLanguages, AreTheLocalesDictionaryNamesInOrder) {
  EXPECT_EQ(shell::spell_languages(GetParam().locale_names), GetParam().languages);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpellLanguages,
    testing::Values(Case{"encoding_and_modifier_are_dropped_and_each_name_kept_once",
                         {"de_CH.UTF-8@euro", "de_CH@euro", "de_CH.UTF-8", "de_CH", "de", "C"},
                         {"de_CH", "de"}},
                    Case{"several_languages_keep_their_order",
                         {"zh_CN.UTF-8", "zh_CN", "zh", "en_GB", "en", "C"},
                         {"zh_CN", "zh", "en_GB", "en"}},
                    Case{
                        "the_c_locale_falls_back_to_american_english", {"C.UTF-8", "C"}, {"en_US"}},
                    Case{"posix_and_nothing_at_all_fall_back_too", {"POSIX", ""}, {"en_US"}},
                    Case{"no_names_fall_back", {}, {"en_US"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
