#include "shell/gtk/spell_checking.h"

#include <string>
#include <vector>

#include "shell/spell_languages.h"

namespace shell::gtk {

namespace {

std::vector<const char*> as_c_strings(const std::vector<std::string>& texts) {
  std::vector<const char*> list;
  for (const std::string& text : texts) list.push_back(text.c_str());
  list.push_back(nullptr);
  return list;
}

}  // namespace

void enable_spell_checking(WebKitWebContext* context) {
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  std::vector<std::string> locale_names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name)
    locale_names.emplace_back(*name);
  const auto languages = spell_languages(locale_names);
  webkit_web_context_set_spell_checking_languages(context, as_c_strings(languages).data());
  // WebKit keeps only the languages it found a dictionary for.
  const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context);
  if (loaded == nullptr || *loaded == nullptr) {
    const char* fallback[] = {fallback_spell_language, nullptr};
    webkit_web_context_set_spell_checking_languages(context, fallback);
  }
}

}  // namespace shell::gtk
