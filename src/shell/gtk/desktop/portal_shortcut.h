#pragma once
// A key combination taken for the whole desktop through the desktop portal's GlobalShortcuts, for
// desktops where a program cannot grab keys itself (Wayland). The desktop binds it, perhaps after
// asking the person, who may choose other keys; its presses and releases then arrive as signals.
// Everything runs in the main loop: no call waits for the portal.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/global_shortcut.h"
#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

class PortalShortcut {
 public:
  using Handler = std::function<void(const Accelerator& fired, KeyState state)>;
  using Failure = std::function<void(const std::string& error)>;

  // Main thread. Starts binding at once, and again whenever the portal comes back to the bus.
  // `on_failure` runs on the main thread at most once: when the desktop has no portal with global
  // shortcuts, refuses the binding, or its portal leaves the bus.
  PortalShortcut(GDBusConnection* bus, Accelerator accelerator, Handler handler,
                 Failure on_failure);
  ~PortalShortcut();
  PortalShortcut(const PortalShortcut&) = delete;
  PortalShortcut& operator=(const PortalShortcut&) = delete;

 private:
  static void on_portal_appeared(GDBusConnection*, const char*, const char*, gpointer self);
  static void on_portal_vanished(GDBusConnection*, const char*, gpointer self);
  static void on_response(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant* parameters, gpointer self);
  static void on_key_signal(GDBusConnection*, const char*, const char*, const char*,
                            const char* signal, GVariant* parameters, gpointer self);
  static void on_request_sent(GObject* bus, GAsyncResult* result, gpointer self);

  // Sends a portal request whose answer comes as a Response signal on the request's own path.
  void request(const char* method, const std::string& token, GVariant* parameters);
  void answered(guint32 code, GVariant* results);
  void fail(const std::string& error);
  void forget_request();
  void forget_session();

  GObjectPtr<GDBusConnection> bus_;
  Accelerator accelerator_;
  Handler handler_;
  Failure on_failure_;
  bool failed_ = false;
  guint name_watch_ = 0;
  guint key_signals_ = 0;
  // The request waiting for its Response, and what it asked for.
  guint response_signal_ = 0;
  std::string pending_method_;
  unsigned next_token_ = 0;
  GObjectPtr<GCancellable> cancellable_;
  std::string session_handle_;
  // Between the press and the release.
  bool held_ = false;
};

}  // namespace shell::gtk
