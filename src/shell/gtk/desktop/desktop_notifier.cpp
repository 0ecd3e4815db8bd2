#include "shell/gtk/desktop/desktop_notifier.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "shell/gtk/main_thread.h"
#include "util/atomic_file.h"

namespace shell::gtk {

namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
// The action a notification server invokes when the notification itself is clicked.
constexpr const char* default_action = "default";
// A page that sends notifications without end keeps this many on the desktop; each further one
// takes the place of the oldest.
constexpr std::size_t max_shown = 32;
constexpr int call_timeout_ms = 5000;

}  // namespace

// The image goes to a file of the program's own in the user's runtime folder, one of as many as
// notifications stay on the desktop, taken in turn; the server reads it from there. Without it the
// server shows the program's icon.
std::string DesktopNotifier::icon_of(const Notification& notification) {
  if (notification.icon_image.empty()) return icon_name_;
  const auto dir =
      std::filesystem::path(g_get_user_runtime_dir()) / icon_name_ / "notification-icons";
  std::error_code failed;
  std::filesystem::create_directories(dir, failed);
  if (!failed) {
    std::filesystem::permissions(dir.parent_path(), std::filesystem::perms::owner_all, failed);
  }
  const auto file = dir / std::to_string(next_icon_file_++ % max_shown);
  if (failed || !util::replace_file(file, notification.icon_image)) return icon_name_;
  GCharPtr uri(g_filename_to_uri(file.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : icon_name_;
}

DesktopNotifier::~DesktopNotifier() {
  if (signals_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), signals_);
}

util::Status DesktopNotifier::show(const Notification& notification) {
  if (!bus_) return util::error("no session bus");
  std::call_once(listening_, [this] { post_to_main([this] { listen_for_clicks(); }); });

  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (notification.on_click) {
    g_variant_builder_add(&actions, "s", default_action);
    g_variant_builder_add(&actions, "s", "Open");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const std::string icon = icon_of(notification);
  ErrorSlot error;
  OwnedPtr<GVariant, g_variant_unref> reply(g_dbus_connection_call_sync(
      bus_.get(), service, object_path, service, "Notify",
      g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0u, icon.c_str(),
                    notification.title.c_str(), notification.body.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, nullptr, error.out()));
  if (!reply) return util::error(error.message());
  std::uint32_t id = 0;
  g_variant_get(reply.get(), "(u)", &id);

  std::vector<std::uint32_t> replaced = shown_.with([&](std::deque<Shown>& shown) {
    std::vector<std::uint32_t> oldest;
    shown.push_back({id, notification.key, notification.on_click});
    while (shown.size() > max_shown) {
      oldest.push_back(shown.front().id);
      shown.pop_front();
    }
    return oldest;
  });
  for (const std::uint32_t old : replaced) close_on_desktop(old);
  return {};
}

void DesktopNotifier::withdraw(const std::string& key) {
  if (key.empty()) return;
  std::vector<std::uint32_t> ids = shown_.with([&](std::deque<Shown>& shown) {
    std::vector<std::uint32_t> found;
    std::erase_if(shown, [&](const Shown& one) {
      if (one.key != key) return false;
      found.push_back(one.id);
      return true;
    });
    return found;
  });
  for (const std::uint32_t id : ids) close_on_desktop(id);
}

void DesktopNotifier::close_on_desktop(std::uint32_t id) {
  // Nobody waits for the answer: a notification already gone is no failure.
  g_dbus_connection_call(bus_.get(), service, object_path, service, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, call_timeout_ms,
                         nullptr, nullptr, nullptr);
}

// Subscribed on the main thread, so that the signals arrive in the main loop.
void DesktopNotifier::listen_for_clicks() {
  signals_ = g_dbus_connection_signal_subscribe(bus_.get(), service, service, nullptr, object_path,
                                                nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this,
                                                nullptr);
}

void DesktopNotifier::on_signal(GDBusConnection*, const char*, const char*, const char*,
                                const char* signal, GVariant* parameters, gpointer data) {
  auto& self = *static_cast<DesktopNotifier*>(data);
  const std::string_view name(signal);
  std::uint32_t id = 0;
  const char* action = "";
  if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const char* token = "";
    g_variant_get(parameters, "(u&s)", &id, &token);
    self.shown_.with([&](std::deque<Shown>& shown) {
      for (Shown& one : shown) {
        if (one.id == id) one.activation_token = token;
      }
    });
    return;
  }
  if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    g_variant_get(parameters, "(u&s)", &id, &action);
  } else if (name == "NotificationClosed" &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    g_variant_get(parameters, "(uu)", &id, nullptr);
  } else {
    return;
  }
  std::optional<Shown> clicked = self.shown_.with([&](std::deque<Shown>& shown) {
    const auto found =
        std::find_if(shown.begin(), shown.end(), [id](const Shown& one) { return one.id == id; });
    if (found == shown.end()) return std::optional<Shown>();
    std::optional<Shown> one = std::move(*found);
    // A clicked notification is done with as well: servers close it themselves.
    shown.erase(found);
    return one;
  });
  if (name == "ActionInvoked" && std::string_view(action) == default_action && clicked &&
      clicked->on_click) {
    clicked->on_click(clicked->activation_token);
  }
}

}  // namespace shell::gtk
