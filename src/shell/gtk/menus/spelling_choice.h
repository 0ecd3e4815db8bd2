#pragma once
// The languages the pages are spell-checked in: the dictionaries installed on the machine, listed
// by name in a "Spelling" submenu with the ones in use checked, and the user's choice among them,
// kept in a small file in the program's data folder. With nothing chosen, the locale's languages.
//
// The dictionaries, their names and the file are read on a worker at start; the web context's
// languages and the submenu follow on the main thread once they are known. Choices are written
// by the same worker, the latest one winning.
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

class AppMenu;

class SpellingChoice {
 public:
  // Starts reading at once. `dir` is the program's data folder.
  explicit SpellingChoice(std::filesystem::path dir);
  ~SpellingChoice() { finish(); }
  SpellingChoice(const SpellingChoice&) = delete;
  SpellingChoice& operator=(const SpellingChoice&) = delete;

  // Main thread. Spell checking is on in the context from now, in the languages in use, which
  // follow the choice in every context given.
  void use_context(WebKitWebContext* context);
  // Main thread. The submenu goes into the menu once the dictionaries are known.
  void use_menu(AppMenu& menu);
  // Main thread. Writes a choice still waiting to be written and stops the worker; for the end of
  // the process, which runs no destructors.
  void finish();

 private:
  struct Dictionary {
    std::string name;
    std::string display_name;
  };
  struct Shared;

  void read_and_write(std::filesystem::path dir);
  void on_known(std::vector<Dictionary> dictionaries, std::vector<std::string> chosen);
  void apply();
  void add_submenu();
  void show_in_use();
  void toggle(const std::string& dictionary);
  std::vector<std::string> in_use() const;

  // Main thread.
  std::optional<std::vector<Dictionary>> dictionaries_;
  std::vector<std::string> chosen_;
  std::vector<GObjectPtr<WebKitWebContext>> contexts_;
  AppMenu* menu_ = nullptr;
  GObjectPtr<GSimpleActionGroup> actions_;
  // Between the main thread and the worker.
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

}  // namespace shell::gtk
