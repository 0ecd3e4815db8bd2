#pragma once
// The tray icon on Linux desktops: a StatusNotifierItem with its menu published over
// com.canonical.dbusmenu, both on the session bus, registered with the desktop's
// StatusNotifierWatcher whenever one is (or later comes) on the bus. Every bus call is
// asynchronous.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "shell/tray.h"

namespace shell::gtk {

class GtkShellApp;

class StatusNotifier {
 public:
  // Main thread. `fallback_image` is shown when the tray's own image cannot be used.
  StatusNotifier(GtkShellApp& app, TrayIcon tray, std::string identifier,
                 GObjectPtr<GdkPixbuf> fallback_image);
  ~StatusNotifier();
  StatusNotifier(const StatusNotifier&) = delete;
  StatusNotifier& operator=(const StatusNotifier&) = delete;

  // Draws the count onto the icon and puts it in the tooltip; 0 shows the plain icon.
  void show_count(std::uint64_t count);

 private:
  static void on_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_name_acquired(GDBusConnection*, const char*, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer self);
  static void on_item_call(GDBusConnection*, const char*, const char*, const char*,
                           const char* method, GVariant* args, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* item_property(GDBusConnection*, const char*, const char*, const char*,
                                 const char* name, GError** error, gpointer self);
  static void on_menu_call(GDBusConnection*, const char*, const char*, const char*,
                           const char* method, GVariant* args, GDBusMethodInvocation* invocation,
                           gpointer self);
  static GVariant* menu_property(GDBusConnection*, const char*, const char*, const char*,
                                 const char* name, GError** error, gpointer self);

  void start(GDBusConnection* connection);
  void register_with_watcher();
  static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean on_unseen_time(gpointer self);
  bool has_item(int id) const;
  GVariant* item_properties(int id) const;
  GVariant* layout(int id) const;
  // Runs a chosen item after the bus call is answered, so that an item that ends the process
  // still answers its caller first.
  void choose(int id);

  GtkShellApp& app_;
  TrayIcon tray_;
  std::string identifier_;
  std::string bus_name_;
  GObjectPtr<GdkPixbuf> image_source_;
  OwnedPtr<GVariant, g_variant_unref> image_;
  std::uint64_t count_ = 0;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GDBusConnection> connection_;
  guint item_registration_ = 0;
  guint menu_registration_ = 0;
  guint name_owner_ = 0;
  guint watcher_watch_ = 0;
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
