#pragma once
// The spelling dictionaries installed on the machine, their names in the user's language, and the
// user's choice among them as the program keeps it in a small file.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The dictionary names (file stems, "en_US") of the hunspell dictionaries in the folders: each
// ".dic" file with its ".aff" beside it, sorted, each name once. Missing folders are skipped.
std::vector<std::string> installed_dictionaries(const std::vector<std::filesystem::path>& dirs);

// Language names by ISO 639 code (two and three letters) and country names by ISO 3166 code, in
// English, as Debian's iso-codes tables give them.
struct CodeNames {
  std::map<std::string, std::string, std::less<>> languages;
  std::map<std::string, std::string, std::less<>> countries;
};

// The names from iso-codes' JSON tables (iso_639-2.json, iso_3166-1.json); text that does not parse
// gives no names.
CodeNames code_names_from_iso_codes(std::string_view languages_json,
                                    std::string_view countries_json);

// Gives an English name in the user's language: a gettext domain ("iso_639-2", "iso_3166-1") and
// the name.
using NameTranslator = std::function<std::string(const char* domain, const std::string& name)>;

// "en_US" → "English (United States)", "de" → "German": the language and the country translated,
// the language's first name only ("Spanish; Castilian" → "Spanish"). A part without a name stays
// as its code; the rest of the name after the country ("de_DE_frami") is left out, as it names a
// variant of the same language.
std::string dictionary_display_name(std::string_view dictionary, const CodeNames& names,
                                    const NameTranslator& translate);

// The choice file's text: one dictionary name a line.
std::string spelling_choice_text(const std::vector<std::string>& chosen);
// The chosen dictionaries in the file's text that are still installed, in order, each once; a
// dictionary removed since it was chosen is dropped without a word.
std::vector<std::string> spelling_choice_from_text(std::string_view text,
                                                   const std::vector<std::string>& installed);

}  // namespace shell
