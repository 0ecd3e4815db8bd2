#pragma once
// Which dictionaries spell checking asks for, from the user's locale names.
#include <string>
#include <vector>

namespace shell {

inline constexpr const char* fallback_spell_language = "en_US";

// The dictionary names for locale names in order of preference (as the C library lists them:
// "de_CH.UTF-8@euro", "de_CH", "de", "C"): the encoding and modifier dropped, each name once, the C
// and POSIX locales left out. Without any left, the fallback language alone.
std::vector<std::string> spell_languages(const std::vector<std::string>& locale_names);

}  // namespace shell
