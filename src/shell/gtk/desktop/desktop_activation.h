#pragma once
// The desktop's way of asking a running application to come forward: the application owns its
// identifier on the session bus and answers org.freedesktop.Application.Activate, which launchers
// and docks call for applications that are already running.
#include <gio/gio.h>

#include <functional>
#include <string>

namespace shell::gtk {

class DesktopActivation {
 public:
  // `on_activate` runs on the main thread; so does `on_connected`, once the session bus is
  // reached, with the connection and the application's object path, for further objects there.
  DesktopActivation(const std::string& identifier, std::function<void()> on_activate,
                    std::function<void(GDBusConnection*, const std::string&)> on_connected);
  ~DesktopActivation();
  DesktopActivation(const DesktopActivation&) = delete;
  DesktopActivation& operator=(const DesktopActivation&) = delete;

 private:
  static void on_bus_acquired(GDBusConnection* connection, const char* name, gpointer self);

  std::string object_path_;
  std::function<void()> on_activate_;
  std::function<void(GDBusConnection*, const std::string&)> on_connected_;
  guint owner_id_ = 0;
  guint registration_id_ = 0;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace shell::gtk
