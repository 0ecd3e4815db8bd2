/*
 * Finds the installed spelling dictionaries, names them and reads the saved choice on a worker
 * thread, then hands the results to the main thread. The main thread sets the web contexts'
 * languages and builds the "Spelling" submenu, with one stateful action per dictionary. The
 * submenu appears only once both the menu and the dictionaries are known, whichever comes second.
 * Toggling an item rebuilds the list from what WebKit actually loaded and passes the file's text
 * to the worker through `Shared`. The worker keeps only the latest text waiting and writes it
 * outside the lock.
 */
#include "shell/gtk/menus/spelling_choice.h"

#include <libintl.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "shell/gtk/main_thread.h"
#include "shell/gtk/menus/app_menu.h"
#include "shell/spell_languages.h"
#include "shell/spelling_dictionaries.h"
#include "util/atomic_file.h"
#include "util/small_file.h"

namespace shell::gtk {

namespace {

// Where enchant's hunspell provider finds the system's dictionaries.
const std::vector<std::filesystem::path> dictionary_dirs = {"/usr/share/hunspell",
                                                            "/usr/share/myspell"};
constexpr const char* iso_codes_dir = "/usr/share/iso-codes/json";
constexpr const char* choice_file = ".spelling-languages";
constexpr std::size_t max_choice_bytes = 64 * 1024;
constexpr std::size_t max_iso_codes_bytes = 1024 * 1024;

// A failed read is logged and yields the empty string. A read that succeeds with no text yields it
// silently, so callers parse an empty input in both cases.
std::string read_or_empty(const std::filesystem::path& path, std::size_t max_bytes) {
  auto text = util::read_small_file(path, max_bytes);
  if (!text) {
    std::fprintf(stderr, "Failed to read %s: %s\n", path.c_str(), text.error().c_str());
    return {};
  }
  return text.value().value_or(std::string{});
}

// Handed to `dictionary_display_name` as its translator and run on the worker. Setting the codeset
// makes g_dgettext return UTF-8 whatever the locale's encoding.
std::string translated(const char* domain, const std::string& name) {
  bind_textdomain_codeset(domain, "UTF-8");
  return g_dgettext(domain, name.c_str());
}

// The locale's language names, a null-terminated list from GLib, mapped to spelling languages.
// These are used whenever nothing is chosen.
std::vector<std::string> locale_languages() {
  std::vector<std::string> locale_names;
  for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name)
    locale_names.emplace_back(*name);
  return spell_languages(locale_names);
}

// The pointers borrow from `texts` and the list ends with a null for WebKit, so the result must
// not outlive `texts`.
std::vector<const char*> as_c_strings(const std::vector<std::string>& texts) {
  std::vector<const char*> list;
  for (const std::string& text : texts) list.push_back(text.c_str());
  list.push_back(nullptr);
  return list;
}

// The action of the dictionary at that index of the sorted list: index 2 gives "spelling-2" and
// the menu item "app.spelling-2".
std::string action_name(std::size_t index) { return "spelling-" + std::to_string(index); }

// Carries a capturing lambda through the signal's gpointer; the closure's destroy notify deletes
// it.
struct ToggleTarget {
  std::function<void()> run;
};

}  // namespace

// The mutex guards `pending_write` and `stopping`, and `changed` wakes the worker when either is
// set.
struct SpellingChoice::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<std::string> pending_write;
  bool stopping = false;
  // Main thread only: the choice the worker's findings go to, gone once it is.
  SpellingChoice* owner = nullptr;
};

// `shared_` and `owner` are set before the thread starts, since the worker uses `shared_` from its
// first step.
SpellingChoice::SpellingChoice(std::filesystem::path dir) : shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
  worker_ = std::thread([this, dir = std::move(dir)] { read_and_write(dir); });
}

void SpellingChoice::finish() {
  // A second call, such as the destructor's after an explicit one, returns here.
  if (!worker_.joinable()) return;
  // Cleared first, so findings that were posted but have not yet run on the main thread are
  // dropped.
  shared_->owner = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stopping = true;
  }
  shared_->changed.notify_one();
  worker_.join();
}

void SpellingChoice::read_and_write(std::filesystem::path dir) {
  const auto installed = installed_dictionaries(dictionary_dirs);
  const CodeNames names = code_names_from_iso_codes(
      read_or_empty(std::filesystem::path(iso_codes_dir) / "iso_639-2.json", max_iso_codes_bytes),
      read_or_empty(std::filesystem::path(iso_codes_dir) / "iso_3166-1.json", max_iso_codes_bytes));
  std::vector<Dictionary> dictionaries;
  for (const std::string& name : installed)
    dictionaries.push_back({name, dictionary_display_name(name, names, translated)});
  // Sorted by the locale's collation of the display names; the action names are indices into this
  // order.
  std::sort(dictionaries.begin(), dictionaries.end(), [](const Dictionary& a, const Dictionary& b) {
    return g_utf8_collate(a.display_name.c_str(), b.display_name.c_str()) < 0;
  });
  auto chosen =
      spelling_choice_from_text(read_or_empty(dir / choice_file, max_choice_bytes), installed);
  // The lambda holds `shared` rather than `this`, so it stays valid after the choice is gone, and
  // `owner` says whether to deliver.
  post_to_main([shared = shared_, dictionaries = std::move(dictionaries),
                chosen = std::move(chosen)]() mutable {
    if (shared->owner) shared->owner->on_known(std::move(dictionaries), std::move(chosen));
  });

  std::unique_lock lock(shared_->mutex);
  for (;;) {
    // Wakes for a write or a stop. A pending write is taken before stopping is honoured, so the
    // last choice is still written when `finish` runs.
    shared_->changed.wait(lock, [&] { return shared_->pending_write || shared_->stopping; });
    if (!shared_->pending_write) return;
    const std::string text = *std::exchange(shared_->pending_write, std::nullopt);
    // File work runs unlocked, so `toggle` on the main thread never waits for the disk. A newer
    // choice set meanwhile replaces the waiting one and is written on the next turn.
    lock.unlock();
    // Failures are only logged; the next choice tries again.
    if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
      std::fprintf(stderr, "Failed to make %s: %s\n", dir.c_str(), g_strerror(errno));
    if (auto written = util::replace_file(dir / choice_file, text); !written)
      std::fprintf(stderr, "Failed to keep the spelling languages: %s\n", written.error().c_str());
    lock.lock();
  }
}

void SpellingChoice::use_context(WebKitWebContext* context) {
  // Takes its own reference. The choice is applied at once, so the context uses the locale's
  // languages until a saved choice is known.
  contexts_.push_back(GObjectPtr<WebKitWebContext>::share(context));
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  apply();
}

void SpellingChoice::use_menu(AppMenu& menu) {
  menu_ = &menu;
  add_submenu();
}

void SpellingChoice::on_known(std::vector<Dictionary> dictionaries,
                              std::vector<std::string> chosen) {
  dictionaries_ = std::move(dictionaries);
  chosen_ = std::move(chosen);
  // With nothing saved, the contexts already have the locale's languages from `use_context`.
  if (!chosen_.empty()) apply();
  add_submenu();
}

void SpellingChoice::apply() {
  if (contexts_.empty()) return;
  const auto languages = chosen_.empty() ? locale_languages() : chosen_;
  for (const auto& context : contexts_) {
    webkit_web_context_set_spell_checking_languages(context.get(), as_c_strings(languages).data());
    // WebKit keeps only the languages it found a dictionary for.
    const gchar* const* loaded = webkit_web_context_get_spell_checking_languages(context.get());
    // When WebKit found no dictionary for any of them, the fallback language is set so spell
    // checking still has one.
    if (loaded == nullptr || *loaded == nullptr) {
      const char* fallback[] = {fallback_spell_language, nullptr};
      webkit_web_context_set_spell_checking_languages(context.get(), fallback);
    }
  }
  show_in_use();
}

std::vector<std::string> SpellingChoice::in_use() const {
  // Without a context, this is what would be asked for. Otherwise the first context's loaded
  // languages stand for every context.
  if (contexts_.empty()) return chosen_.empty() ? locale_languages() : chosen_;
  std::vector<std::string> languages;
  const gchar* const* loaded =
      webkit_web_context_get_spell_checking_languages(contexts_.front().get());
  for (; loaded != nullptr && *loaded != nullptr; ++loaded) languages.emplace_back(*loaded);
  return languages;
}

// The check marks show the languages WebKit checks in, not only the ones asked for.
void SpellingChoice::show_in_use() {
  // Needs both the submenu's actions and the dictionaries; `add_submenu` calls it once they exist.
  if (!actions_ || !dictionaries_) return;
  const auto languages = in_use();
  for (std::size_t i = 0; i < dictionaries_->size(); ++i) {
    const bool used =
        std::find(languages.begin(), languages.end(), (*dictionaries_)[i].name) != languages.end();
    GAction* action =
        g_action_map_lookup_action(G_ACTION_MAP(actions_.get()), action_name(i).c_str());
    g_simple_action_set_state(G_SIMPLE_ACTION(action), g_variant_new_boolean(used));
  }
}

void SpellingChoice::add_submenu() {
  // Called from both `use_menu` and `on_known`. It builds only when both are in, when there is at
  // least one dictionary, and when it has not built already, as a set `actions_` shows.
  if (!menu_ || !dictionaries_ || dictionaries_->empty() || actions_) return;
  // The menu's own group, kept so `show_in_use` can look the actions up by name.
  actions_ = GObjectPtr<GSimpleActionGroup>::share(menu_->actions());
  auto items = GObjectPtr<GMenu>::adopt(g_menu_new());
  for (std::size_t i = 0; i < dictionaries_->size(); ++i) {
    const Dictionary& dictionary = (*dictionaries_)[i];
    const std::string name = action_name(i);
    auto action = GObjectPtr<GSimpleAction>::adopt(
        g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(FALSE)));
    // Because a handler is connected to "activate", GSimpleAction does not flip the state itself.
    // The check mark changes only through `show_in_use`, after `apply`.
    g_signal_connect_data(
        action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
          static_cast<ToggleTarget*>(data)->run();
        }),
        new ToggleTarget{[this, dictionary = dictionary.name] { toggle(dictionary); }},
        [](gpointer data, GClosure*) { delete static_cast<ToggleTarget*>(data); }, GConnectFlags{});
    // Published, so the desktop's menu can toggle dictionaries too.
    menu_->add_published_action(G_ACTION(action.get()));
    g_menu_append(items.get(), dictionary.display_name.c_str(), ("app." + name).c_str());
  }
  show_in_use();
  menu_->append_submenu("Edit", "Spelling", G_MENU_MODEL(items.get()));
}

void SpellingChoice::toggle(const std::string& dictionary) {
  // Starts from what WebKit loaded, not from `chosen_`. With {en_US} in use, toggling de_DE gives
  // {en_US, de_DE}; toggling en_US then gives {de_DE}. Removing the last one leaves the choice
  // empty, which falls back to the locale's languages.
  auto languages = in_use();
  if (const auto found = std::find(languages.begin(), languages.end(), dictionary);
      found != languages.end())
    languages.erase(found);
  else
    languages.push_back(dictionary);
  chosen_ = std::move(languages);
  apply();
  {
    std::lock_guard lock(shared_->mutex);
    // Overwrites any text the worker has not taken yet, so only the latest choice is written.
    shared_->pending_write = spelling_choice_text(chosen_);
  }
  shared_->changed.notify_one();
}

}  // namespace shell::gtk
