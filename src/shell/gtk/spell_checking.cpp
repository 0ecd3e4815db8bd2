/*
 * Waits for a view's first finished load, then acts once per web context at low idle priority. It
 * turns spell checking on in the locale's languages that have a dictionary, or in the fallback
 * language when none has.
 */
#include "shell/gtk/spell_checking.h"

#include <string>
#include <vector>

#include "shell/spell_languages.h"

namespace shell::gtk {

namespace {

// The pointers borrow from `texts`, and the list is null-terminated for WebKit.
std::vector<const char*> as_c_strings(const std::vector<std::string>& texts) {
  std::vector<const char*> list;
  for (const std::string& text : texts) list.push_back(text.c_str());
  list.push_back(nullptr);
  return list;
}

// Marks a context whose spell checking is already scheduled; its value is only tested for null.
constexpr const char* enabled_key = "harlune-spell-checking";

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

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Each view follows only its first finished load.
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), nullptr);
  WebKitWebContext* context = webkit_web_view_get_context(view);
  // Other views of the same context schedule nothing more.
  if (g_object_get_data(G_OBJECT(context), enabled_key) != nullptr) return;
  g_object_set_data(G_OBJECT(context), enabled_key, context);
  // After the page has been drawn.
  g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer data) {
        // The reference taken when scheduling keeps the context alive until this runs; the idle
        // source's destroy notify drops it.
        enable_spell_checking(WEBKIT_WEB_CONTEXT(data));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(context), g_object_unref);
}

}  // namespace

void enable_spell_checking_after_first_load(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace shell::gtk
