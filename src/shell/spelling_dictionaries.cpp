#include "shell/spelling_dictionaries.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

namespace shell {

std::vector<std::string> installed_dictionaries(const std::vector<std::filesystem::path>& dirs) {
  std::vector<std::string> names;
  for (const auto& dir : dirs) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
      const std::filesystem::path& path = it->path();
      if (path.extension() != ".dic") continue;
      auto aff = path;
      aff.replace_extension(".aff");
      std::error_code exists_error;
      if (std::filesystem::is_regular_file(path, exists_error) &&
          std::filesystem::is_regular_file(aff, exists_error))
        names.push_back(path.stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

namespace {

void add_names(std::string_view json, const char* table, std::initializer_list<const char*> keys,
               std::map<std::string, std::string, std::less<>>& names) {
  const auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object() || !parsed.contains(table) || !parsed[table].is_array()) return;
  for (const auto& entry : parsed[table]) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
    for (const char* key : keys) {
      if (entry.contains(key) && entry[key].is_string())
        names.emplace(entry[key].get<std::string>(), entry["name"].get<std::string>());
    }
  }
}

std::string_view before_semicolon(std::string_view text) { return text.substr(0, text.find(';')); }

}  // namespace

CodeNames code_names_from_iso_codes(std::string_view languages_json,
                                    std::string_view countries_json) {
  CodeNames names;
  add_names(languages_json, "639-2", {"alpha_2", "alpha_3"}, names.languages);
  add_names(countries_json, "3166-1", {"alpha_2"}, names.countries);
  return names;
}

std::string dictionary_display_name(std::string_view dictionary, const CodeNames& names,
                                    const NameTranslator& translate) {
  const auto separator = dictionary.find_first_of("_-");
  const std::string_view language_code = dictionary.substr(0, separator);
  std::string name(language_code);
  if (const auto found = names.languages.find(language_code); found != names.languages.end())
    name = before_semicolon(translate("iso_639-2", found->second));
  if (separator == std::string_view::npos) return name;
  std::string_view rest = dictionary.substr(separator + 1);
  const std::string_view country_code = rest.substr(0, rest.find_first_of("_-"));
  if (const auto found = names.countries.find(country_code); found != names.countries.end())
    return name + " (" + translate("iso_3166-1", found->second) + ")";
  return name + " (" + std::string(rest) + ")";
}

std::string spelling_choice_text(const std::vector<std::string>& chosen) {
  std::string text;
  for (const std::string& name : chosen) text += name + "\n";
  return text;
}

std::vector<std::string> spelling_choice_from_text(std::string_view text,
                                                   const std::vector<std::string>& installed) {
  std::vector<std::string> chosen;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string name(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (std::find(installed.begin(), installed.end(), name) != installed.end() &&
        std::find(chosen.begin(), chosen.end(), name) == chosen.end())
      chosen.push_back(name);
  }
  return chosen;
}

}  // namespace shell
