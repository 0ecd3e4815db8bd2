#pragma once
// In-memory stand-ins for the window shell, for tests of the program's portable parts.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"

namespace fakes {

class FakeWindow : public shell::Window {
 public:
  explicit FakeWindow(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  util::Status show() override { return set(visible, true); }
  util::Status hide() override { return set(visible, false); }
  util::Status close() override { return set(closed, true); }
  util::Status set_focus() override { return set(focused, true); }
  util::Status request_attention() override { return set(attention_requested, true); }
  util::Status set_focus_with_token(const std::string& token) override {
    activation_token = token;
    return set(focused, true);
  }
  util::Status minimize() override { return set(minimized, true); }
  util::Status unminimize() override { return set(minimized, false); }
  util::Status maximize() override { return set(maximized, true); }
  util::Status unmaximize() override { return set(maximized, false); }
  util::Status set_fullscreen(bool value) override { return set(fullscreen, value); }
  util::Status set_decorated(bool value) override { return set(decorated, value); }
  util::Status set_resizable(bool value) override { return set(resizable, value); }
  util::Status set_always_on_top(bool value) override { return set(always_on_top, value); }
  util::Status set_title(const std::string& value) override { return set(title, value); }
  util::Status set_theme(std::optional<shell::Theme> value) override {
    return set(theme_value, value);
  }
  util::Status set_inner_size(shell::PhysicalSize value) override { return set(size, value); }
  util::Status set_outer_position(shell::PhysicalPosition value) override {
    return set(position, value);
  }
  util::Status start_dragging() override { return set(dragging, true); }
  util::Status toggle_devtools() override { return set(devtools_open, !devtools_open); }
  void when_fullscreen_is(bool wanted, std::function<void(util::Status)> done) override {
    done(fullscreen == wanted ? util::Status{} : util::Status{util::error("not fullscreen")});
  }

  util::Result<bool> is_visible() override { return get(visible); }
  util::Result<bool> is_fullscreen() override { return get(fullscreen); }
  util::Result<bool> is_minimized() override { return get(minimized); }
  util::Result<bool> is_maximized() override { return get(maximized); }
  util::Result<bool> is_decorated() override { return get(decorated); }
  util::Result<bool> is_resizable() override { return get(resizable); }
  util::Result<shell::Theme> theme() override {
    return get(theme_value.value_or(shell::Theme::Light));
  }
  util::Result<shell::PhysicalSize> inner_size() override { return get(size); }
  util::Result<shell::PhysicalPosition> outer_position() override { return get(position); }
  util::Result<std::string> url() override { return get(page_url); }
  util::Result<bool> is_always_on_top() override { return get(always_on_top); }

  util::Status paste_as_plain_text() override { return set(pasted_as_plain_text, true); }
  util::Status show_find_bar() override { return set(find_bar_shown, true); }
  util::Status print_page() override { return set(print_dialog_shown, true); }
  // Each call is kept as its body, a space and its arguments as a JSON object.
  util::Status call_page_function(std::string body,
                                  std::vector<shell::PageArgument> arguments) override {
    if (failing) return util::error("window is gone");
    nlohmann::json values = nlohmann::json::object();
    for (const auto& argument : arguments) values[argument.name] = argument.value;
    std::lock_guard lock(page_calls_mutex_);
    page_calls.push_back(body + " " + values.dump());
    page_calls_changed_.notify_all();
    return {};
  }
  // For calls made from other threads: true once `count` have arrived (within 30 s).
  bool wait_for_page_calls(std::size_t count) {
    std::unique_lock lock(page_calls_mutex_);
    return page_calls_changed_.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return page_calls.size() >= count; });
  }
  void clear_browsing_data(std::function<void(util::Status)> done) override {
    done(clear_error.empty() ? util::Status{} : util::Status{util::error(clear_error)});
  }
  void http_session(const std::string& url,
                    std::function<void(util::Result<shell::HttpSession>)> done) override {
    session_urls.push_back(url);
    if (failing) return done(util::error("window is gone"));
    done(session);
  }

  // State, open for tests to set and inspect.
  bool visible = false, closed = false, focused = false, minimized = false, maximized = false;
  bool attention_requested = false;
  bool pasted_as_plain_text = false;
  bool find_bar_shown = false;
  bool print_dialog_shown = false;
  bool fullscreen = false, decorated = true, resizable = true, always_on_top = false,
       dragging = false, devtools_open = false;
  std::string title, page_url = "https://example.org/";
  // The token of the last set_focus_with_token.
  std::string activation_token;
  std::optional<shell::Theme> theme_value;
  shell::PhysicalSize size{1200, 780};
  shell::PhysicalPosition position{0, 0};
  std::vector<std::string> page_calls;
  std::string clear_error;
  shell::HttpSession session;
  std::vector<std::string> session_urls;
  // Makes every operation fail, as for a destroyed window.
  bool failing = false;

 private:
  template <class T, class U>
  util::Status set(T& field, U value) {
    if (failing) return util::error("window is gone");
    field = std::move(value);
    return {};
  }
  template <class T>
  util::Result<T> get(T value) {
    if (failing) return util::error("window is gone");
    return value;
  }
  std::string label_;
  std::mutex page_calls_mutex_;
  std::condition_variable page_calls_changed_;
};

class FakeApp : public shell::App {
 public:
  std::shared_ptr<shell::Window> window(const std::string& label) override {
    const auto found = windows_by_label.find(label);
    return found == windows_by_label.end() ? nullptr : found->second;
  }
  std::vector<std::shared_ptr<shell::Window>> windows() override {
    std::vector<std::shared_ptr<shell::Window>> all;
    for (auto& [label, window] : windows_by_label) all.push_back(window);
    return all;
  }
  util::Result<std::shared_ptr<shell::Window>> build_window(shell::WindowSpec spec) override {
    built.push_back(spec);
    if (!build_error.empty()) return util::error(build_error);
    auto window = std::make_shared<FakeWindow>(spec.label);
    window->visible = spec.visible;
    window->title = spec.title;
    windows_by_label[spec.label] = window;
    return std::shared_ptr<shell::Window>(window);
  }
  std::shared_ptr<FakeWindow> add_window(const std::string& label) {
    auto window = std::make_shared<FakeWindow>(label);
    windows_by_label[label] = window;
    return window;
  }

  void run_on_main(std::function<void()> work) override { work(); }
  void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> work) override {
    runtime_.spawn_after(delay, std::move(work));
  }
  shell::Runtime& runtime() override { return runtime_; }

  util::Status notify(const shell::Notification& notification) override {
    if (!notify_error.empty()) return util::error(notify_error);
    notifications.push_back(notification);
    return {};
  }
  void withdraw_notification(const std::string& key) override { withdrawn.push_back(key); }
  void show_unread_count(std::uint64_t count) override { unread_counts.push_back(count); }
  util::Status open_external(const std::string& url) override {
    opened.push_back(url);
    return {};
  }
  util::Status show_in_folder(const std::filesystem::path& file) override {
    shown_in_folder.push_back(file);
    return {};
  }
  util::Status copy_to_clipboard(const std::string& text) override {
    clipboard = text;
    return {};
  }
  util::Result<std::filesystem::path> download_dir() override {
    if (!download_dir_error.empty()) return util::error(download_dir_error);
    return downloads;
  }
  util::Result<std::filesystem::path> config_dir() override { return config; }
  util::Result<std::filesystem::path> app_data_dir() override { return data; }
  std::filesystem::path user_dir(shell::UserDir) override { return data; }
  util::Status set_menu(shell::Menu installed, shell::MenuHandler) override {
    menu = std::move(installed);
    return {};
  }
  util::Status set_menu_item_checked(const std::string& id, bool on) override {
    checked[id] = on;
    return {};
  }
  util::Status set_tray(shell::TrayIcon installed) override {
    tray = std::move(installed);
    return {};
  }
  util::Status register_global_shortcut(const shell::Accelerator& accelerator,
                                        shell::GlobalShortcutHandler handler,
                                        shell::GlobalShortcutFailure on_failure) override {
    if (!shortcut_error.empty()) return util::error(shortcut_error);
    shortcut = accelerator;
    shortcut_handler = std::move(handler);
    shortcut_failure = std::move(on_failure);
    return {};
  }
  util::Status save_window_state(shell::StateKinds kinds) override {
    saved_kinds.push_back(kinds);
    return {};
  }
  [[noreturn]] void exit(int status) override { std::exit(status); }
  [[noreturn]] void restart() override { std::abort(); }

  std::map<std::string, std::shared_ptr<shell::Window>> windows_by_label;
  std::vector<shell::WindowSpec> built;
  std::string build_error;
  std::vector<shell::Notification> notifications;
  std::string notify_error;
  std::vector<std::string> withdrawn;
  std::vector<std::uint64_t> unread_counts;
  std::vector<std::filesystem::path> shown_in_folder;
  std::vector<std::string> opened;
  std::string clipboard;
  std::optional<shell::Menu> menu;
  std::map<std::string, bool> checked;
  std::optional<shell::TrayIcon> tray;
  std::optional<shell::Accelerator> shortcut;
  shell::GlobalShortcutHandler shortcut_handler;
  shell::GlobalShortcutFailure shortcut_failure;
  std::string shortcut_error;
  std::vector<shell::StateKinds> saved_kinds;
  std::filesystem::path downloads, config, data;
  // Makes download_dir() fail with this text.
  std::string download_dir_error;

 private:
  shell::Runtime runtime_;
};

}  // namespace fakes
