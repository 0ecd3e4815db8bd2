/*
 * Shows notifications through libnotify, initialising it lazily under the lock and shutting it
 * down at destruction only if initialisation ever succeeded.
 */
#include "shell/gtk/desktop_notifier.h"

#include <libnotify/notify.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

DesktopNotifier::~DesktopNotifier() {
  initialised_.with([](bool initialised) {
    if (initialised) notify_uninit();
  });
}

util::Status DesktopNotifier::show(const Notification& notification) {
  return initialised_.with([&](bool& initialised) -> util::Status {
    // A failed init is retried on each later call until one succeeds.
    if (!initialised) initialised = notify_init(app_name_.c_str());
    auto shown = GObjectPtr<NotifyNotification>::adopt(notify_notification_new(
        notification.title.c_str(), notification.body.c_str(), notification.icon.c_str()));
    ErrorSlot error;
    if (!notify_notification_show(shown.get(), error.out())) return util::error(error.message());
    return {};
  });
}

}  // namespace shell::gtk
