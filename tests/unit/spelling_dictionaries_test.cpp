#include "shell/spelling_dictionaries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const languages_json = R"({"639-2": [
  {"alpha_2": "de", "alpha_3": "deu", "bibliographic": "ger", "name": "German"},
  {"alpha_2": "en", "alpha_3": "eng", "name": "English"},
  {"alpha_2": "es", "alpha_3": "spa", "name": "Spanish; Castilian"},
  {"alpha_3": "dsb", "name": "Lower Sorbian"},
  {"alpha_2": "xx"},
  "not an entry"
]})";
const char* const countries_json = R"({"3166-1": [
  {"alpha_2": "DE", "alpha_3": "DEU", "name": "Germany"},
  {"alpha_2": "US", "alpha_3": "USA", "name": "United States"}
]})";

std::string untranslated(const char*, const std::string& name) { return name; }

struct NameCase {
  const char* dictionary;
  const char* display_name;
};

class DictionaryDisplayName : public testing::TestWithParam<NameCase> {};

TEST_P(DictionaryDisplayName, NamesTheLanguageAndCountry) {
  const auto names = shell::code_names_from_iso_codes(languages_json, countries_json);
  EXPECT_EQ(shell::dictionary_display_name(GetParam().dictionary, names, untranslated),
            GetParam().display_name);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DictionaryDisplayName,
    testing::Values(NameCase{"en_US", "English (United States)"},
                    NameCase{"de_DE", "German (Germany)"}, NameCase{"de", "German"},
                    NameCase{"dsb_DE", "Lower Sorbian (Germany)"}, NameCase{"es", "Spanish"},
                    NameCase{"de_DE_frami", "German (Germany)"},
                    NameCase{"en-US", "English (United States)"}, NameCase{"en_ZZ", "English (ZZ)"},
                    NameCase{"xx_US", "xx (United States)"}, NameCase{"qq", "qq"}));

TEST(DictionaryDisplayName, TranslatesEachPartInItsDomain) {
  const auto names = shell::code_names_from_iso_codes(languages_json, countries_json);
  const auto translate = [](const char* domain, const std::string& name) {
    return std::string(domain) + ":" + name;
  };
  EXPECT_EQ(shell::dictionary_display_name("es_US", names, translate),
            "iso_639-2:Spanish (iso_3166-1:United States)");
}

TEST(CodeNames, TextThatDoesNotParseGivesNoNames) {
  const auto names = shell::code_names_from_iso_codes("{\"639-2\": [", "[]");
  EXPECT_TRUE(names.languages.empty());
  EXPECT_TRUE(names.countries.empty());
  EXPECT_EQ(shell::dictionary_display_name("en_US", names, untranslated), "en (US)");
}

struct ChoiceCase {
  const char* name;
  std::string text;
  std::vector<std::string> chosen;
};

class SpellingChoiceText : public testing::TestWithParam<ChoiceCase> {};

TEST_P(SpellingChoiceText, KeepsTheInstalledChoicesInOrder) {
  const std::vector<std::string> installed = {"de_DE", "en_GB", "en_US", "fr"};
  EXPECT_EQ(shell::spelling_choice_from_text(GetParam().text, installed), GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpellingChoiceText,
    testing::Values(ChoiceCase{"as_written", "fr\nde_DE\n", {"fr", "de_DE"}},
                    ChoiceCase{"without_last_newline", "en_US\nfr", {"en_US", "fr"}},
                    ChoiceCase{"removed_dictionary_dropped", "nl_NL\nen_GB\nsv\n", {"en_GB"}},
                    ChoiceCase{"each_once", "fr\nfr\nen_US\nfr\n", {"fr", "en_US"}},
                    ChoiceCase{"blank_and_odd_lines", "\n\n en_US\nen_US \n\r\n", {}},
                    ChoiceCase{"nul_inside", std::string("fr\0de_DE\n", 9), {}},
                    ChoiceCase{"empty", "", {}}),
    [](const testing::TestParamInfo<ChoiceCase>& test) { return std::string(test.param.name); });

TEST(SpellingChoiceText, ReadsBackWhatItWrites) {
  const std::vector<std::string> chosen = {"fr", "de_DE", "en_US"};
  EXPECT_EQ(shell::spelling_choice_from_text(shell::spelling_choice_text(chosen),
                                             {"de_DE", "en_US", "fr"}),
            chosen);
  EXPECT_EQ(shell::spelling_choice_text({}), "");
}

TEST(InstalledDictionaries, AreTheDicFilesWithTheirAffixFilesSortedOnce) {
  const fs::path root = fs::path(testing::TempDir()) / "installed_dictionaries";
  fs::remove_all(root);
  fs::create_directories(root / "hunspell");
  fs::create_directories(root / "myspell");
  const auto touch = [](const fs::path& path) { std::ofstream(path) << "x"; };
  for (const char* name : {"en_US", "de_DE", "fr"}) {
    touch(root / "hunspell" / (std::string(name) + ".dic"));
    touch(root / "hunspell" / (std::string(name) + ".aff"));
  }
  touch(root / "hunspell" / "nl.dic");  // no affix file: not a dictionary
  touch(root / "hunspell" / "sv.aff");
  touch(root / "hunspell" / "README");
  fs::create_directories(root / "hunspell" / "folder.dic");
  fs::create_directories(root / "hunspell" / "folder.aff");
  touch(root / "myspell" / "fr.dic");
  touch(root / "myspell" / "fr.aff");
  fs::create_symlink("de_DE.dic", root / "hunspell" / "de_AT.dic");
  fs::create_symlink("de_DE.aff", root / "hunspell" / "de_AT.aff");
  EXPECT_EQ(shell::installed_dictionaries({root / "hunspell", root / "myspell", root / "missing",
                                           root / "hunspell" / "fr.dic"}),
            (std::vector<std::string>{"de_AT", "de_DE", "en_US", "fr"}));
  fs::remove_all(root);
}

}  // namespace
