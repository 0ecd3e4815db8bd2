#include "shell/spell_languages.h"

#include <algorithm>

namespace shell {

std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names) {
  std::vector<std::string> languages;
  for (const std::string& name : locale_names) {
    std::string language = name.substr(0, name.find_first_of(".@"));
    if (language.empty() || language == "C" || language == "POSIX") continue;
    if (std::find(languages.begin(), languages.end(), language) == languages.end())
      languages.push_back(std::move(language));
  }
  if (languages.empty()) languages.emplace_back(fallback_spell_language);
  return languages;
}

}  // namespace shell
