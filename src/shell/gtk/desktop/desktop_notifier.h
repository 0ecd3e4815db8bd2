#pragma once
// Desktop notifications through the session's notification service (org.freedesktop.Notifications
// over GDBus): shown, withdrawn, and clicks on them handed back to the program.
#include <gio/gio.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "shell/app.h"
#include "shell/gtk/gobject_ptr.h"
#include "util/guarded.h"
#include "util/result.h"

namespace shell::gtk {

class DesktopNotifier {
 public:
  // Without a bus connection every notification fails. The icon name is the program's icon in the
  // desktop's icon theme, shown where a notification has no image of its own.
  DesktopNotifier(std::string app_name, std::string icon_name, GObjectPtr<GDBusConnection> bus)
      : app_name_(std::move(app_name)), icon_name_(std::move(icon_name)), bus_(std::move(bus)) {}
  // Main thread.
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Any thread. Fails when no notification service answers on the session bus.
  util::Status show(const Notification& notification);
  // Any thread.
  void withdraw(const std::string& key);

 private:
  struct Shown {
    std::uint32_t id;
    std::string key;
    std::function<void(const std::string&)> on_click;
    // The server's token for bringing a window forward, sent just before the click itself.
    std::string activation_token = {};
  };

  // What the server is handed as the notification's icon.
  std::string icon_of(const Notification& notification);
  void listen_for_clicks();
  void close_on_desktop(std::uint32_t id);
  static void on_signal(GDBusConnection*, const char* sender, const char* path,
                        const char* interface, const char* signal, GVariant* parameters,
                        gpointer self);

  std::string app_name_;
  std::string icon_name_;
  GObjectPtr<GDBusConnection> bus_;
  // Which of the icon files the next image goes to.
  std::atomic<std::size_t> next_icon_file_ = 0;
  // The program's notifications still on the desktop, oldest first.
  util::Guarded<std::deque<Shown>> shown_;
  std::once_flag listening_;
  // Written once on the main thread, read there.
  guint signals_ = 0;
};

}  // namespace shell::gtk
