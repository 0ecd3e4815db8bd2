#pragma once
// Desktop notifications through the session's notification service (libnotify).
#include <string>

#include "shell/app.h"
#include "util/guarded.h"
#include "util/result.h"

namespace shell::gtk {

class DesktopNotifier {
 public:
  explicit DesktopNotifier(std::string app_name) : app_name_(std::move(app_name)) {}
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Any thread. Fails when no notification service answers on the session bus.
  util::Status show(const Notification& notification);

 private:
  std::string app_name_;
  // libnotify keeps one connection to the session bus for the process; its callers take turns.
  // Holds whether it has been initialised.
  util::Guarded<bool> initialised_{false};
};

}  // namespace shell::gtk
