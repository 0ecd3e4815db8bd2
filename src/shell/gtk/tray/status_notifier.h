#pragma once
// The tray icon on Linux desktops: a StatusNotifierItem with its menu published over
// com.canonical.dbusmenu, both on a session bus connection of their own whose incoming messages
// are bounded (shell/gtk/tray/bounded_bus.h), registered with the desktop's StatusNotifierWatcher
// whenever one is (or later comes) on the bus. Every bus call is asynchronous.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gtk/gobject_ptr.h"
#include "shell/tray.h"

struct DBusMessage;

namespace shell::gtk {

class BoundedBus;

class StatusNotifier {
 public:
  // Main thread. `fallback_image` is shown when the tray's own image cannot be used.
  // `app` is what the tray's handlers are given.
  StatusNotifier(App& app, TrayIcon tray, std::string identifier,
                 GObjectPtr<GdkPixbuf> fallback_image);
  ~StatusNotifier();
  StatusNotifier(const StatusNotifier&) = delete;
  StatusNotifier& operator=(const StatusNotifier&) = delete;

  // Draws the count onto the icon and puts it in the tooltip; 0 shows the plain icon.
  void show_count(std::uint64_t count);

 private:
  void connect();
  void on_ready();
  void on_closed();
  static gboolean on_reconnect_time(gpointer self);
  bool on_message(DBusMessage* message);
  void on_bus_signal(DBusMessage* signal);
  void on_item_call(DBusMessage* call, std::string_view method);
  void on_menu_call(DBusMessage* call, std::string_view method);
  void on_properties_call(DBusMessage* call, std::string_view method);
  void reply(DBusMessage* call, GVariant* arguments);
  void reply_error(DBusMessage* call, const char* name, const std::string& text);
  void emit(const char* signal);
  GVariant* item_property(std::string_view name) const;

  void register_with_watcher();
  static gboolean on_unseen_time(gpointer self);
  bool has_item(int id) const;
  GVariant* item_properties(int id) const;
  GVariant* layout(int id) const;
  // Runs a chosen item after the bus call is answered, so that an item that ends the process
  // still answers its caller first.
  void choose(int id);

  App& app_;
  TrayIcon tray_;
  std::string identifier_;
  std::string bus_name_;
  GObjectPtr<GdkPixbuf> image_source_;
  OwnedPtr<GVariant, g_variant_unref> image_;
  std::uint64_t count_ = 0;
  std::unique_ptr<BoundedBus> bus_;
  guint reconnect_timer_ = 0;
  bool name_acquired_ = false;
  bool watcher_present_ = false;
  // A watcher accepted the item at least once.
  bool taken_ = false;
  guint unseen_timer_ = 0;
  std::optional<std::chrono::steady_clock::time_point> last_choice_;
  // The host's activation token for the next Activate; main thread.
  std::string activation_token_;
};

}  // namespace shell::gtk
