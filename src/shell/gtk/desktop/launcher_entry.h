#pragma once
// The unread count and the call for attention where the desktop shows them outside the windows: on
// the application's launcher entry (the com.canonical.Unity.LauncherEntry Update signal, which
// docks, task managers and panels read for the desktop entry it names) and on the tray icon.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>

#include "shell/gtk/gobject_ptr.h"
#include "util/throttle.h"

namespace shell::gtk {

class LauncherEntry {
 public:
  // `desktop_entry` names the application's desktop file ("org.example.App.desktop"); without a
  // session bus only the tray shows the count. `show_on_tray` is given each count that goes out.
  // Main thread, as everything here.
  LauncherEntry(GObjectPtr<GDBusConnection> bus, const std::string& desktop_entry,
                std::function<void(std::uint64_t)> show_on_tray);
  ~LauncherEntry();
  LauncherEntry(const LauncherEntry&) = delete;
  LauncherEntry& operator=(const LauncherEntry&) = delete;

  void set_count(std::uint64_t count);
  void set_urgent(bool urgent);

 private:
  struct State {
    std::uint64_t count = 0;
    bool urgent = false;
    bool operator==(const State&) const = default;
  };

  static gboolean on_timer(gpointer self);
  void changed();
  void send();

  GObjectPtr<GDBusConnection> bus_;
  std::string app_uri_;
  std::string object_path_;
  std::function<void(std::uint64_t)> show_on_tray_;
  util::Throttle throttle_;
  guint timer_ = 0;
  State wanted_;
  State sent_;
};

}  // namespace shell::gtk
