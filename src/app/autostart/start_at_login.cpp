#include "app/autostart/start_at_login.h"

#include <cstdio>
#include <system_error>

#include "app/autostart/autostart_entry.h"
#include "app/page_toasts.h"
#include "util/atomic_file.h"

namespace app {

namespace {

namespace fs = std::filesystem;

util::Error failure(std::string_view what, const std::error_code& error) {
  return util::error(std::string(what) + ": " + error.message());
}

// Whether the entry is there; a folder or anything else in its place counts as none.
bool entry_exists(const StartAtLogin& login) {
  std::error_code error;
  return fs::exists(login.entry, error) && !fs::is_directory(login.entry, error);
}

void show_checked(shell::App& app, bool on) {
  app.run_on_main(
      [&app, on] { (void)app.set_menu_item_checked(std::string(start_at_login_item), on); });
}

}  // namespace

util::Status write_autostart_entry(const StartAtLogin& login, const fs::path& executable) {
  if (entry_exists(login)) return {};
  std::error_code error;
  fs::create_directories(login.entry.parent_path(), error);
  if (error) return failure("Cannot make the folder " + login.entry.parent_path().string(), error);
  return util::replace_file(login.entry, autostart_entry_text(login.name, executable, login.icon));
}

util::Status remove_autostart_entry(const StartAtLogin& login) {
  std::error_code error;
  if (!fs::remove(login.entry, error) && error)
    return failure("Cannot remove " + login.entry.string(), error);
  return {};
}

void show_start_at_login(shell::App& app) {
  auto login = app.state<StartAtLogin>();
  if (!login) return;
  app.runtime().spawn([&app, login] { show_checked(app, entry_exists(*login)); });
}

void toggle_start_at_login(shell::App& app) {
  auto login = app.state<StartAtLogin>();
  if (!login) return;
  app.runtime().spawn([&app, login] {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    const util::Status done = entry_exists(*login) ? remove_autostart_entry(*login)
                              : error              ? failure("Cannot find the program", error)
                                                   : write_autostart_entry(*login, executable);
    if (!done) {
      std::fprintf(stderr, "Start at Login: %s\n", done.error().c_str());
      show_toast(app, "Start at Login failed: " + done.error());
    }
    show_checked(app, entry_exists(*login));
  });
}

}  // namespace app
