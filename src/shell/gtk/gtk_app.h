#pragma once
// The GTK application: windows by label, the main loop and the application's life; each platform
// service behind shell::App is an object of its own that this class holds.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "shell/app.h"
#include "shell/app_builder.h"
#include "shell/context.h"
#include "shell/gtk/desktop/desktop_activation.h"
#include "shell/gtk/desktop/desktop_notifier.h"
#include "shell/gtk/desktop/global_shortcut.h"
#include "shell/gtk/desktop/launcher_entry.h"
#include "shell/gtk/desktop/portal_shortcut.h"
#include "shell/gtk/desktop/system_theme.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/menus/app_menu.h"
#include "shell/gtk/menus/spelling_choice.h"
#include "shell/gtk/tray/status_notifier.h"
#include "shell/gtk/window/window_host.h"
#include "shell/instance_guard.h"
#include "shell/window_state_store.h"

namespace shell::gtk {

class GtkShellWindow;
class Bridge;

class GtkShellApp : public App, public RunningApp, private WindowHost {
 public:
  // `launch_token` is the desktop's activation token for this launch, handed to a running
  // instance along with the launch.
  GtkShellApp(AppRegistrations registrations, Context context, std::string launch_token);
  ~GtkShellApp() override;

  // App
  std::shared_ptr<Window> window(const std::string& label) override;
  std::vector<std::shared_ptr<Window>> windows() override;
  util::Result<std::shared_ptr<Window>> build_window(WindowSpec spec) override;
  void run_on_main(std::function<void()> work) override;
  void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> work) override;
  Runtime& runtime() override { return runtime_; }
  util::Status notify(const Notification& notification) override;
  void withdraw_notification(const std::string& key) override;
  void show_unread_count(std::uint64_t count) override;
  util::Status open_external(const std::string& url) override;
  util::Status show_in_folder(const std::filesystem::path& file) override;
  util::Status copy_to_clipboard(const std::string& text) override;
  util::Result<std::filesystem::path> download_dir() override;
  util::Result<std::filesystem::path> config_dir() override;
  util::Result<std::filesystem::path> app_data_dir() override;
  std::filesystem::path user_dir(UserDir which) override;
  util::Status set_menu(Menu menu, MenuHandler on_item) override;
  util::Status set_menu_item_checked(const std::string& id, bool checked) override;
  util::Status set_tray(TrayIcon tray) override;
  util::Status register_global_shortcut(const Accelerator& accelerator,
                                        GlobalShortcutHandler handler,
                                        GlobalShortcutFailure on_failure) override;
  util::Status save_window_state(StateKinds kinds) override;
  [[noreturn]] void exit(int status) override;
  [[noreturn]] void restart() override;

  // RunningApp
  [[noreturn]] void run(RunEventHandler on_run_event) override;

 private:
  // WindowHost (main thread)
  App& app() override { return *this; }
  void emit_window_event(WindowEvent& event) override;
  void window_destroyed(WindowEvent& destroyed) override;
  const SystemTheme& theme() const override { return theme_; }
  // The windows get their icons with the first of these: a window manager reads and scales the
  // icons of a window before it maps it, which would hold back the first window's appearance.
  void window_on_screen() override;
  void set_urgent(bool urgent) override;

  std::shared_ptr<GtkShellWindow> gtk_window_by_label(const std::string& label);
  // The window that has the keyboard focus, if it is one of the application's.
  std::shared_ptr<GtkShellWindow> focused_window();
  // The window of web view `view`; empty when it is none of the application's.
  std::string label_of_view(WebKitWebView* view);

  util::Result<std::shared_ptr<Window>> build_on_main(WindowSpec spec);
  // The web view of an open window whose web process and page scripts a new top-level window of
  // `spec` may share; nothing when there is none.
  WebKitWebView* process_to_share(const WindowSpec& spec);
  WebKitWebContext* web_context(const WindowSpec& spec);
  void emit_run_event(const RunEvent& event);
  // What every end of the process does first: the exit event, the state file, the guard.
  void run_exit_steps();
  void start_instance_guard();

  AppRegistrations registrations_;
  Context context_;
  const std::string launch_token_;
  Runtime runtime_;
  std::unique_ptr<Bridge> bridge_;
  SpellingChoice spelling_;
  RunEventHandler on_run_event_;
  util::Guarded<std::map<std::string, std::shared_ptr<GtkShellWindow>>> windows_;
  GObjectPtr<WebKitWebContext> persistent_context_;
  GObjectPtr<WebKitWebContext> ephemeral_context_;
  SystemTheme theme_;
  // GLib keeps the shared session bus connection only while someone holds it; this holds the one
  // whose loss the program outlives.
  GObjectPtr<GDBusConnection> session_bus_;
  std::unique_ptr<DesktopNotifier> notifier_;
  bool exiting_ = false;
  std::unique_ptr<WindowStateStore> state_store_;
  std::unique_ptr<InstanceGuard> instance_guard_;
  std::unique_ptr<DesktopActivation> desktop_activation_;
  // The session bus connection and object path the application owns, once reached.
  GObjectPtr<GDBusConnection> bus_;
  std::string bus_path_;
  std::unique_ptr<AppMenu> menu_;
  bool icons_given_ = false;
  std::unique_ptr<StatusNotifier> tray_;
  std::vector<std::unique_ptr<GlobalShortcut>> shortcuts_;
  // Made when first needed: most runs never show a count.
  LauncherEntry& launcher_entry();
  std::unique_ptr<LauncherEntry> launcher_entry_;
  std::vector<std::unique_ptr<PortalShortcut>> portal_shortcuts_;
};

}  // namespace shell::gtk
