#include "shell/gtk/gtk_app.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "shell/external_url.h"
#include "shell/gtk/desktop/file_manager.h"
#include "shell/gtk/desktop/monitors.h"
#include "shell/gtk/desktop/url_launcher.h"
#include "shell/gtk/desktop/user_dirs.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/web/bridge.h"
#include "shell/gtk/web/local_scheme.h"
#include "shell/gtk/web/page_bytes_scheme.h"
#include "shell/gtk/web/web_downloads.h"
#include "shell/gtk/web/webview.h"
#include "shell/gtk/window/gtk_window.h"
#include "util/fatal.h"

namespace shell::gtk {

namespace {

constexpr const char* asset_origin = "selo://localhost/";

GObjectPtr<GdkPixbuf> pixbuf_of(const EmbeddedImage& image) {
  // The pixels are unpacked once and live as long as the process: no copy, nothing to free.
  return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      reinterpret_cast<const guchar*>(image.rgba.view().data()), GDK_COLORSPACE_RGB, TRUE, 8,
      image.width, image.height, image.width * 4, nullptr, nullptr));
}

// Every window gets the icon at the sizes the build made; the window manager picks one. Windows
// already realized without an icon of their own get it too: GTK gives the default only to windows
// realized after it is set.
void give_windows_icons(std::span<const EmbeddedImage> icons) {
  std::vector<GObjectPtr<GdkPixbuf>> pixbufs;
  OwnedPtr<GList, g_list_free> list;
  for (const EmbeddedImage& icon : icons) {
    pixbufs.push_back(pixbuf_of(icon));
    list.reset(g_list_append(list.release(), pixbufs.back().get()));
  }
  gtk_window_set_default_icon_list(list.get());
  OwnedPtr<GList, g_list_free> toplevels(gtk_window_list_toplevels());
  for (GList* item = toplevels.get(); item != nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    OwnedPtr<GList, g_list_free> own(gtk_window_get_icon_list(window));
    if (!own && gtk_widget_get_realized(GTK_WIDGET(window))) {
      gtk_window_set_icon_list(window, list.get());
    }
  }
}

// Absolute addresses are used as they are; relative ones name a compiled-in front-end file.
std::string resolve_start(const std::string& start) {
  ErrorSlot error;
  GCharPtr resolved(
      g_uri_resolve_relative(asset_origin, start.c_str(), G_URI_FLAGS_NONE, error.out()));
  return resolved ? std::string(resolved.get()) : start;
}

std::vector<std::string> own_command_line() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Every argument ends with a zero byte there.
  if (!all.empty() && all.back() == '\0') all.pop_back();
  return split_at_zero_bytes(all);
}

// GDBus ends the process when the shared session bus connection closes (the bus drops a client
// that sends too much, or the bus itself goes away). Notifications and desktop activation then stop
// working; the windows and the pages must not. Nothing when there is no session bus.
GObjectPtr<GDBusConnection> session_bus_that_may_close() {
  ErrorSlot error;
  auto bus =
      GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (bus) g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
  return bus;
}

}  // namespace

GtkShellApp::GtkShellApp(AppRegistrations registrations, Context context, std::string launch_token)
    : registrations_(std::move(registrations)),
      context_(std::move(context)),
      launch_token_(std::move(launch_token)),
      spelling_(app_data_dir_of(context_.identity.identifier)) {
  start_instance_guard();
  // Before anything else of the program connects to the session bus.
  session_bus_ = session_bus_that_may_close();
  if (registrations_.window_state_kinds) {
    auto dir = app_data_dir();
    if (dir)
      state_store_ = std::make_unique<WindowStateStore>(
          dir.value(), *registrations_.window_state_kinds, window_system_state_kinds());
  }
  bridge_ = std::make_unique<Bridge>(
      *this, context_.access_list, registrations_.page_calls,
      [this](const std::string& label) -> GObjectPtr<WebKitWebView> {
        auto window = gtk_window_by_label(label);
        return GObjectPtr<WebKitWebView>::share(window ? window->web_view() : nullptr);
      });
  if (registrations_.notification_service)
    notifier_ = std::make_unique<DesktopNotifier>(context_.identity.product_name,
                                                  context_.identity.identifier, session_bus_);
}

void GtkShellApp::window_on_screen() {
  if (icons_given_) return;
  icons_given_ = true;
  give_windows_icons(context_.window_icons);
}

GtkShellApp::~GtkShellApp() = default;

void GtkShellApp::start_instance_guard() {
  if (!registrations_.second_instance) return;
  Handover launch{own_command_line(), {}, launch_token_};
  if (char* cwd = getcwd(nullptr, 0)) {
    launch.cwd = cwd;
    std::free(cwd);
  }
  // Later launches arrive on the guard's listener thread and are handled as runtime tasks, so the
  // listener never waits for the main thread (which may itself be stopping the listener).
  auto started = InstanceGuard::start(
      instance_socket_path(context_.identity.identifier), launch, [this](Handover later) {
        runtime_.spawn([this, later = std::move(later)]() mutable {
          registrations_.second_instance(*this, std::move(later.args), std::move(later.cwd),
                                         std::move(later.activation_token));
        });
      });
  if (started.outcome == GuardOutcome::HandedOver) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  instance_guard_ = std::move(started.guard);
}

std::shared_ptr<GtkShellWindow> GtkShellApp::gtk_window_by_label(const std::string& label) {
  return windows_.with([&](const auto& windows) -> std::shared_ptr<GtkShellWindow> {
    const auto found = windows.find(label);
    return found == windows.end() ? nullptr : found->second;
  });
}

std::string GtkShellApp::label_of_view(WebKitWebView* view) {
  return windows_.with([&](const auto& windows) {
    for (const auto& [label, window] : windows)
      if (window->web_view() == view) return label;
    return std::string();
  });
}

std::shared_ptr<Window> GtkShellApp::window(const std::string& label) {
  return gtk_window_by_label(label);
}

std::vector<std::shared_ptr<Window>> GtkShellApp::windows() {
  return windows_.with([](const auto& windows) {
    std::vector<std::shared_ptr<Window>> all;
    for (const auto& [label, window] : windows) all.push_back(window);
    return all;
  });
}

util::Result<std::shared_ptr<Window>> GtkShellApp::build_window(WindowSpec spec) {
  return call_on_main([this, &spec] { return build_on_main(std::move(spec)); });
}

WebKitWebContext* GtkShellApp::web_context(const WindowSpec& spec) {
  GObjectPtr<WebKitWebContext>& slot = spec.incognito ? ephemeral_context_ : persistent_context_;
  if (!slot) {
    slot = spec.incognito ? GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new_ephemeral())
                          : GObjectPtr<WebKitWebContext>::share(webkit_web_context_get_default());
    register_local_scheme(slot.get(), context_.frontend_files);
    register_page_bytes_scheme(slot.get(), bridge_->tickets(),
                               [this](WebKitWebView* view) { return label_of_view(view); });
    follow_web_downloads(slot.get(), *this, registrations_.web_downloads);
    if (spec.proxy_url) {
      OwnedPtr<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> proxy(
          webkit_network_proxy_settings_new(spec.proxy_url->c_str(), nullptr));
      webkit_website_data_manager_set_network_proxy_settings(
          webkit_web_context_get_website_data_manager(slot.get()), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
          proxy.get());
    }
  }
  return slot.get();
}

// A further window of the same site runs in the web process of one already open: a web process
// costs more memory than anything else of a window.
WebKitWebView* GtkShellApp::process_to_share(const WindowSpec& spec) {
  // Made once: the terms hold the window's page scripts, hundreds of kilobytes.
  const SharedProcessTerms terms = shared_process_terms(spec);
  for (const auto& window : windows()) {
    auto gtk = std::static_pointer_cast<GtkShellWindow>(window);
    if (!gtk->destroyed() && may_share_process(gtk->web_view(), terms)) return gtk->web_view();
  }
  return nullptr;
}

util::Result<std::shared_ptr<Window>> GtkShellApp::build_on_main(WindowSpec spec) {
  if (gtk_window_by_label(spec.label)) {
    return util::error("a window with label `" + spec.label + "` already exists");
  }
  if (spec.untitled_title.empty()) spec.untitled_title = context_.identity.identifier;
  auto view = create_web_view(*bridge_, spelling_, spec, web_context(spec),
                              spec.opener ? nullptr : process_to_share(spec));
  // The first page starts loading while the window around the view is built: nothing of the load
  // reaches the window before the main loop runs again. A popup gets its first page from WebKit,
  // through its opener.
  if (!spec.opener) webkit_web_view_load_uri(view.get(), resolve_start(spec.start).c_str());
  auto window = std::make_shared<GtkShellWindow>(static_cast<WindowHost&>(*this), spec, view,
                                                 registrations_.page_titles);
  windows_.with([&](auto& windows) { windows[spec.label] = window; });
  if (menu_) {
    menu_->attach(*window, spec.visible ? GtkShellWindow::MenuBarTime::Now
                                        : GtkShellWindow::MenuBarTime::FirstMap);
  }
  window->attach(spec);
  if (state_store_) state_store_->restore(*window, monitor_rects());
  return std::shared_ptr<Window>(window);
}

void GtkShellApp::run_on_main(std::function<void()> work) {
  if (on_main_thread()) return work();
  post_to_main(std::move(work));
}

void GtkShellApp::run_on_main_after(std::chrono::milliseconds delay, std::function<void()> work) {
  post_to_main_after(delay, std::move(work));
}

util::Status GtkShellApp::notify(const Notification& notification) {
  if (!notifier_) return util::error("no notification service");
  return notifier_->show(within_limits(notification));
}

void GtkShellApp::show_unread_count(std::uint64_t count) { launcher_entry().set_count(count); }

void GtkShellApp::set_urgent(bool urgent) { launcher_entry().set_urgent(urgent); }

LauncherEntry& GtkShellApp::launcher_entry() {
  if (!launcher_entry_) {
    launcher_entry_ = std::make_unique<LauncherEntry>(
        session_bus_, context_.identity.identifier + ".desktop", [this](std::uint64_t count) {
          if (tray_) tray_->show_count(count);
        });
  }
  return *launcher_entry_;
}

util::Status GtkShellApp::show_in_folder(const std::filesystem::path& file) {
  return show_in_file_manager(session_bus_.get(), file);
}

void GtkShellApp::withdraw_notification(const std::string& key) {
  if (notifier_) notifier_->withdraw(key);
}

util::Status GtkShellApp::open_external(const std::string& url) {
  // Every way out of the program passes here: the page bridge, its link handlers and the menu.
  if (auto allowed = check_external_url(url); !allowed) return allowed;
  return launch_default_handler(without_mail_attachments(url));
}

util::Status GtkShellApp::copy_to_clipboard(const std::string& text) {
  return call_on_main([&text]() -> util::Status {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(),
                           static_cast<gint>(text.size()));
    return {};
  });
}

util::Result<std::filesystem::path> GtkShellApp::download_dir() { return downloads_dir(); }

util::Result<std::filesystem::path> GtkShellApp::config_dir() { return user_config_dir(); }

util::Result<std::filesystem::path> GtkShellApp::app_data_dir() {
  return app_data_dir_of(context_.identity.identifier);
}

std::filesystem::path GtkShellApp::user_dir(UserDir which) { return user_dir_of(which); }

util::Status GtkShellApp::set_menu(Menu menu, MenuHandler on_item) {
  return call_on_main([&]() -> util::Status {
    if (menu_) return util::error("the application menu is already set");
    menu_ = std::make_unique<AppMenu>(
        *this, [this] { return focused_window(); }, menu, std::move(on_item));
    for (const auto& window : windows()) {
      menu_->attach(static_cast<GtkShellWindow&>(*window), GtkShellWindow::MenuBarTime::Now);
    }
    spelling_.use_menu(*menu_);
    if (bus_) menu_->publish(bus_.get(), bus_path_);
    return {};
  });
}

util::Status GtkShellApp::set_menu_item_checked(const std::string& id, bool checked) {
  return call_on_main([&]() -> util::Status {
    if (!menu_) return util::error("the application menu is not set");
    return menu_->set_checked(id, checked);
  });
}

util::Status GtkShellApp::set_tray(TrayIcon tray) {
  return call_on_main([&]() -> util::Status {
    if (tray_) return util::error("the tray icon is already set");
    if (context_.window_icons.empty()) util::fatal("Failed to get default window icon");
    // The largest of the window icons stands in for a tray image that cannot be used.
    tray_ = std::make_unique<StatusNotifier>(*this, std::move(tray), context_.identity.identifier,
                                             pixbuf_of(context_.window_icons.back()));
    return {};
  });
}

util::Status GtkShellApp::register_global_shortcut(const Accelerator& accelerator,
                                                   GlobalShortcutHandler handler,
                                                   GlobalShortcutFailure on_failure) {
  return call_on_main([&]() -> util::Status {
    auto on_key = [this, handler = std::move(handler)](const Accelerator& fired, KeyState state) {
      handler(*this, fired, state);
    };
    // Programs cannot grab keys on a Wayland desktop: there the desktop's portal binds them.
    if (!GlobalShortcut::display_takes_grabs()) {
      if (!session_bus_) return util::error("no session bus to reach the desktop portal");
      portal_shortcuts_.push_back(std::make_unique<PortalShortcut>(
          session_bus_.get(), accelerator, std::move(on_key), std::move(on_failure)));
      return {};
    }
    auto grabbed = GlobalShortcut::grab(accelerator, std::move(on_key));
    if (!grabbed) return util::error(grabbed.error());
    shortcuts_.push_back(std::move(grabbed).value());
    return {};
  });
}

util::Status GtkShellApp::save_window_state(StateKinds kinds) {
  if (!state_store_) return util::error("no window-state store");
  return state_store_->save(windows(), kinds);
}

std::shared_ptr<GtkShellWindow> GtkShellApp::focused_window() {
  for (const auto& window : windows()) {
    auto gtk = std::static_pointer_cast<GtkShellWindow>(window);
    if (!gtk->destroyed() && gtk_window_is_active(gtk->gtk_window())) return gtk;
  }
  return nullptr;
}

void GtkShellApp::emit_window_event(WindowEvent& event) {
  if (state_store_) state_store_->follow(event);
  if (registrations_.window_events) registrations_.window_events(*this, event);
}

void GtkShellApp::window_destroyed(WindowEvent& destroyed) {
  const std::string label = destroyed.window->label();
  bridge_->window_closed(label);
  emit_window_event(destroyed);
  const bool none_left = windows_.with([&](auto& windows) {
    windows.erase(label);
    return windows.empty();
  });
  // The application ends with its last window.
  if (none_left) exit(0);
}

void GtkShellApp::emit_run_event(const RunEvent& event) {
  if (on_run_event_) on_run_event_(*this, event);
}

void GtkShellApp::exit(int status) {
  if (!on_main_thread()) {
    post_to_main([this, status] { exit(status); });
    for (;;) pause();
  }
  run_exit_steps();
  std::_Exit(status);
}

void GtkShellApp::run_exit_steps() {
  if (exiting_) return;
  exiting_ = true;
  emit_run_event({RunEventKind::Exit});
  // The state file is written at the end of every run; a failure there is not worth a word.
  if (state_store_) (void)state_store_->save(windows(), state_store_->kinds());
  spelling_.finish();
  // A later launch must find no listener of ours, or it would hand itself over to a process that
  // is going away.
  instance_guard_.reset();
  std::fflush(nullptr);
}

void GtkShellApp::restart() {
  run_exit_steps();
  std::vector<std::string> args = own_command_line();
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  util::fatal("Failed to restart", std::strerror(errno));
}

void GtkShellApp::run(RunEventHandler on_run_event) {
  on_run_event_ = std::move(on_run_event);
  desktop_activation_ = std::make_unique<DesktopActivation>(
      context_.identity.identifier,
      [this] {
        bool any_visible = false;
        for (const auto& window : windows()) {
          const auto visible = window->is_visible();
          any_visible = any_visible || (visible && visible.value());
        }
        emit_run_event({RunEventKind::Reopen, any_visible});
      },
      [this](GDBusConnection* connection, const std::string& path) {
        bus_ = GObjectPtr<GDBusConnection>::share(connection);
        bus_path_ = path;
        if (menu_) menu_->publish(connection, path);
      });
  post_to_main([this] {
    if (!registrations_.setup) return;
    if (auto status = registrations_.setup(*this); !status) {
      util::fatal("Failed to setup app", status.error());
    }
  });
  gtk_main();
  exit(0);
  __builtin_unreachable();
}

}  // namespace shell::gtk
