/*
 * Tests download_outcome_text, which gives the toast text for each outcome in English or Chinese.
 * A given language tag decides alone, whatever the locale variables say. Without a tag, the
 * variables LANG, LC_ALL, LC_MESSAGES and LANGUAGE decide. LocaleEnvironment sets these for one
 * test and restores them when destroyed, so the results do not depend on the environment the tests
 * run in.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "app/invoke/download_report.h"

namespace {

using app::DownloadOutcome;

enum class Lang { English, Chinese };

struct Texts {
  DownloadOutcome kind;
  std::string english;
  std::string chinese;
};

const std::array<Texts, 3> texts{{
    {DownloadOutcome::Start, "Start downloading~", "开始下载中~"},
    {DownloadOutcome::Success, "Download successful, saved to download directory~",
     "下载成功，已保存到下载目录~"},
    {DownloadOutcome::Failure, "Download failed, please check your network connection~",
     "下载失败，请检查你的网络连接~"},
}};

// Asserts the language of all three texts for the same choice of language.
void expect_language(const std::optional<std::string>& language, Lang expected) {
  for (const auto& t : texts) {
    EXPECT_EQ(app::download_outcome_text(t.kind, language),
              expected == Lang::Chinese ? t.chinese : t.english)
        << "language " << language.value_or("(none)");
  }
}

// Sets the four locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment {
 public:
  using Values = std::map<std::string, std::optional<std::string>>;
  // The constructor sets or unsets each of the four, so a variable a case does not name is unset
  // rather than inherited.
  static constexpr std::array<const char*, 4> names{"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE"};

  // Saves each old value before changing it, so the destructor can write every one back and unset
  // those that were absent.
  explicit LocaleEnvironment(const Values& values) {
    for (const char* name : names) {
      const char* old = ::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
      const auto found = values.find(name);
      set(name, found == values.end() ? std::nullopt : found->second);
    }
  }
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) set(name.c_str(), value);
  }

 private:
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  Values saved_;
};

struct TagCase {
  std::optional<std::string> tag;
  Lang expected;
};

class GivenTag : public testing::TestWithParam<TagCase> {};

TEST_P(GivenTag, ChoosesTheLanguageFromTheTagAloneWhateverTheEnvironmentSays) {
  const LocaleEnvironment chinese_everywhere({{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}});
  expect_language(GetParam().tag, GetParam().expected);
}

// Case matters: 'ZH-cn' gives English while 'CN' and 'en-HK' give Chinese. An empty tag gives
// English instead of falling back to the environment.
INSTANTIATE_TEST_SUITE_P(Tags, GivenTag,
                         testing::Values(TagCase{"zh-TW", Lang::Chinese},
                                         TagCase{"en-HK", Lang::Chinese},
                                         TagCase{"zh", Lang::Chinese}, TagCase{"CN", Lang::Chinese},
                                         TagCase{"ZH-cn", Lang::English},
                                         TagCase{"en-US", Lang::English},
                                         TagCase{"fr", Lang::English}, TagCase{"", Lang::English}),
                         [](const auto& test) {
                           // Test names may not contain '-', so 'zh-TW' becomes 'zh_TW', and the
                           // empty tag is named 'empty'.
                           std::string name = test.param.tag->empty() ? "empty" : *test.param.tag;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

struct EnvironmentCase {
  std::string name;
  LocaleEnvironment::Values values;
  Lang expected;
};

class NoTag : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(NoTag, TakesTheFirstUsableVariableWithLangBeforeLcAll) {
  const LocaleEnvironment environment(GetParam().values);
  expect_language(std::nullopt, GetParam().expected);
}

// The cases set the order: LANG first, then LC_ALL, with LANGUAGE last. An empty LANG ends the
// search with English, while a value that is not UTF-8 is skipped in favour of the next variable.
INSTANTIATE_TEST_SUITE_P(
    Environments, NoTag,
    testing::Values(
        EnvironmentCase{"lang_chinese", {{"LANG", "zh_CN.UTF-8"}}, Lang::Chinese},
        EnvironmentCase{"lc_all_decides_when_lang_is_unset",
                        {{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN"}, {"LANGUAGE", "zh"}},
                        Lang::English},
        EnvironmentCase{"nothing_set", {}, Lang::English},
        EnvironmentCase{"empty_lang_stops_the_search",
                        {{"LANG", ""}, {"LC_ALL", "zh_CN.UTF-8"}},
                        Lang::English},
        EnvironmentCase{"lang_wins_over_lc_all",
                        {{"LANG", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}},
                        Lang::English},
        EnvironmentCase{"text_that_is_not_utf8_is_passed_over",
                        {{"LANG", "zh\xFF"}, {"LC_ALL", "en_US.UTF-8"}},
                        Lang::English},
        EnvironmentCase{"language_is_the_last_resort", {{"LANGUAGE", "zh_TW"}}, Lang::Chinese}),
    [](const auto& test) { return test.param.name; });

}  // namespace
