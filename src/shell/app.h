#pragma once
// The application handle: how handlers and commands reach windows, shared state, services and the
// main thread. One per process; it outlives every window.
#include <any>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "shell/global_shortcut.h"
#include "shell/menu.h"
#include "shell/notification.h"
#include "shell/runtime.h"
#include "shell/tray.h"
#include "shell/window.h"
#include "shell/window_spec.h"
#include "shell/window_state.h"
#include "util/guarded.h"
#include "util/result.h"

namespace shell {

// The user's folders that pages may name besides the application's own.
enum class UserDir { Home, Cache, Temp };

class App {
 public:
  virtual ~App() = default;

  // Windows by label; nothing when no live window has the label.
  virtual std::shared_ptr<Window> window(const std::string& label) = 0;
  virtual std::vector<std::shared_ptr<Window>> windows() = 0;
  // Builds a window on the main thread (waiting for it when called elsewhere).
  virtual util::Result<std::shared_ptr<Window>> build_window(WindowSpec spec) = 0;

  // Runs the function on the main thread: at once when already there, else queued.
  virtual void run_on_main(std::function<void()> work) = 0;
  // Runs the function on the main thread once `delay` has passed, from the main loop's own timer:
  // no other thread wakes up for it.
  virtual void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
  virtual Runtime& runtime() = 0;

  // Services.
  virtual util::Status notify(const Notification& notification) = 0;
  // Takes the notification shown with this key off the desktop; nothing when there is none.
  virtual void withdraw_notification(const std::string& key) = 0;
  // Shows the site's unread count on the application's launcher entry and on the tray icon; 0 shows
  // none. A count that changes many times a second reaches the desktop a few times a second, the
  // latest winning. Main thread.
  virtual void show_unread_count(std::uint64_t count) = 0;
  // Hands the URL to the desktop's default handler, a mailto: URL without its attachments; a URL
  // that check_external_url refuses is refused with its text and the desktop is not asked.
  virtual util::Status open_external(const std::string& url) = 0;
  // Opens the file's folder in the desktop's file manager, the file selected where the file manager
  // can; else the folder alone. Waits for the desktop's answer: not on the main thread.
  virtual util::Status show_in_folder(const std::filesystem::path& file) = 0;
  // Puts the text on the desktop's clipboard, as the program's own copy (not the page's).
  virtual util::Status copy_to_clipboard(const std::string& text) = 0;
  virtual util::Result<std::filesystem::path> download_dir() = 0;
  virtual util::Result<std::filesystem::path> config_dir() = 0;
  virtual util::Result<std::filesystem::path> app_data_dir() = 0;
  virtual std::filesystem::path user_dir(UserDir which) = 0;

  // The application menu: shown in every window, its accelerators active in every window, and
  // published to the desktop. Main thread, once.
  virtual util::Status set_menu(Menu menu, MenuHandler on_item) = 0;
  // Checks or unchecks the application menu's checkable item with this id. Any thread.
  virtual util::Status set_menu_item_checked(const std::string& id, bool checked) = 0;
  // Shows the tray icon; it stays until the application ends. Main thread, once.
  virtual util::Status set_tray(TrayIcon tray) = 0;
  // Takes the combination for the application alone; fails when the desktop cannot give it (it
  // is taken by another program, for one). Where the desktop answers only later (its portal may
  // ask the person first), a later failure reaches `on_failure` instead, on the main thread and at
  // most once. Main thread.
  virtual util::Status register_global_shortcut(const Accelerator& accelerator,
                                                GlobalShortcutHandler handler,
                                                GlobalShortcutFailure on_failure) = 0;
  // Writes the window-state file now, taking these kinds of state from every window.
  virtual util::Status save_window_state(StateKinds kinds) = 0;

  // Ends the process after the exit steps (the window-state file is written).
  [[noreturn]] virtual void exit(int status) = 0;
  // Replaces the process with a new run of the same program.
  [[noreturn]] virtual void restart() = 0;

  // Shared state, one value per type, registered once.
  template <class T>
  void manage(std::shared_ptr<T> value) {
    state_.with([&](auto& state) { state[typeid(T)] = std::move(value); });
  }
  template <class T>
  std::shared_ptr<T> state() {
    return state_.with([](const auto& state) -> std::shared_ptr<T> {
      const auto found = state.find(typeid(T));
      return found == state.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(found->second);
    });
  }

 private:
  util::Guarded<std::unordered_map<std::type_index, std::any>> state_;
};

}  // namespace shell
