/*
 * Publishes the application's badge count and urgency to docks as a launcher-entry Update signal
 * on the session bus. set_count and set_urgent record the wanted state, and changed() asks the
 * throttle whether to send now, later, or not at all. send() records the send, calls the tray
 * callback when the count changed, and emits the signal. wanted_ and sent_ are compared at each
 * step, so a change that reverts before sending emits nothing.
 */
#include "shell/gtk/desktop/launcher_entry.h"

#include <chrono>

namespace shell::gtk {

namespace {

// A dock redraws its icon for every signal; a page may change its count thousands of times a
// second.
constexpr auto shortest_interval = std::chrono::milliseconds(250);

}  // namespace

LauncherEntry::LauncherEntry(GObjectPtr<GDBusConnection> bus, const std::string& desktop_entry,
                             std::function<void(std::uint64_t)> show_on_tray)
    : bus_(std::move(bus)),
      app_uri_("application://" + desktop_entry),
      // Any path will do; listeners go by the URI. One per application keeps them apart.
      object_path_("/com/canonical/unity/launcherentry/" +
                   std::to_string(g_str_hash(app_uri_.c_str()))),
      show_on_tray_(std::move(show_on_tray)),
      throttle_(shortest_interval) {}

LauncherEntry::~LauncherEntry() {
  // A pending timer would call send on a destroyed object, so it is removed here.
  if (timer_ != 0) g_source_remove(timer_);
}

void LauncherEntry::set_count(std::uint64_t count) {
  wanted_.count = count;
  changed();
}

void LauncherEntry::set_urgent(bool urgent) {
  wanted_.urgent = urgent;
  changed();
}

void LauncherEntry::changed() {
  if (wanted_ == sent_) return;
  const auto wait = throttle_.changed(std::chrono::steady_clock::now());
  // When the throttle gives no wait, nothing is scheduled. A zero wait sends at once; any other
  // wait starts a one-shot timer.
  if (!wait) return;
  if (*wait == std::chrono::steady_clock::duration::zero()) {
    send();
    return;
  }
  // The wait is rounded up, so the timer never fires early: a wait of 120.3 ms becomes 121 ms.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wait).count();
  timer_ = g_timeout_add(static_cast<guint>(ms), on_timer, this);
}

gboolean LauncherEntry::on_timer(gpointer data) {
  auto* self = static_cast<LauncherEntry*>(data);
  self->timer_ = 0;
  self->send();
  return G_SOURCE_REMOVE;
}

void LauncherEntry::send() {
  // The throttle is told before the comparison. If the state reverted while the timer waited,
  // nothing is sent.
  throttle_.sent(std::chrono::steady_clock::now());
  if (wanted_ == sent_) return;
  // The tray callback runs only when the count changed, and before the bus check, so it still runs
  // without a bus.
  if (wanted_.count != sent_.count && show_on_tray_) show_on_tray_(wanted_.count);
  sent_ = wanted_;
  if (!bus_) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count",
                        g_variant_new_int64(static_cast<gint64>(sent_.count)));
  // The badge is shown only for a positive count; a count of 0 hides it.
  g_variant_builder_add(&properties, "{sv}", "count-visible",
                        g_variant_new_boolean(sent_.count > 0));
  g_variant_builder_add(&properties, "{sv}", "urgent", g_variant_new_boolean(sent_.urgent));
  // Queued on the connection: nothing waits here.
  g_dbus_connection_emit_signal(bus_.get(), nullptr, object_path_.c_str(),
                                "com.canonical.Unity.LauncherEntry", "Update",
                                g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), nullptr);
}

}  // namespace shell::gtk
