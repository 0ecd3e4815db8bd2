// The page commands that are not downloads: notifications, the main window's theme, and clearing
// the site data with a restart.
#include <iostream>

#include "app/attention/attention.h"
#include "app/invoke/commands.h"
#include "app/invoke/notification_icons.h"
#include "app/site_permissions.h"
#include "util/main_window_label.h"

namespace app {

namespace {

// Longer names are no name a page needs; they are not kept.
constexpr std::size_t max_notification_id_bytes = 128;

// An empty id or one over 128 bytes gets no key and no click handler, and close_notification
// ignores it.
bool has_usable_id(const NotificationSender& sender) {
  return !sender.id.empty() && sender.id.size() <= max_notification_id_bytes;
}

// Label and id joined by a newline, e.g. "selo\na1", so the same id sent from two windows makes
// two keys and each window withdraws only its own.
std::string notification_key(const NotificationSender& sender) {
  return sender.window_label + '\n' + sender.id;
}

// Show, unminimize and focus results are ignored; without a main window nothing happens.
void bring_main_window_forward(shell::App& app, const std::string& activation_token) {
  auto window = app.window(util::main_window_label);
  if (!window) return;
  (void)window->show();
  (void)window->unminimize();
  (void)window->set_focus_with_token(activation_token);
}

}  // namespace

util::Status send_notification(shell::App& app, const NotificationParams& params,
                               const NotificationSender& sender) {
  // notification_icon_image waits for the network, so this call does too.
  shell::Notification notification{params.title, params.body,
                                   notification_icon_image(app, params.icon)};
  if (has_usable_id(sender)) {
    notification.key = notification_key(sender);
    // sender is captured by value so its label and id outlive this call. A click raises the main
    // window first, then tells the sending window's page which id was clicked, if that window
    // still exists.
    notification.on_click = [&app, sender](const std::string& activation_token) {
      bring_main_window_forward(app, activation_token);
      if (auto window = app.window(sender.window_label)) {
        (void)window->call_page_function(
            "if (window.__selo) window.__selo.notifications.clicked(id);", {{"id", sender.id}});
      }
    };
  }
  if (auto shown = app.notify(notification); !shown) {
    return util::error("Failed to show notification: " + shown.error());
  }
  // Attention is asked for only once the notification was shown.
  ask_for_attention(app);
  return {};
}

void close_notification(shell::App& app, const NotificationSender& sender) {
  if (has_usable_id(sender)) app.withdraw_notification(notification_key(sender));
}

// Any mode but "dark", an empty or unknown one included, gives Light.
void update_theme_mode(shell::App& app, const std::string& mode) {
  if (auto window = app.window(util::main_window_label)) {
    (void)window->set_theme(mode == "dark" ? shell::Theme::Dark : shell::Theme::Light);
  }
}

// Without a main window on_failure is called at once and no permissions are forgotten.
void clear_cache_and_restart(shell::App& app, std::function<void(util::Status)> on_failure) {
  auto window = app.window(util::main_window_label);
  if (!window) return on_failure(util::error("Main window not found"));
  // Forgotten before the clear starts, so they are gone even when the clear then fails.
  forget_site_permissions(app);
  window->clear_browsing_data([&app, on_failure = std::move(on_failure)](util::Status cleared) {
    if (cleared) app.restart();
    // A failed clear is written to standard error and handed to on_failure with the same text.
    const std::string text = "Failed to clear browsing data: " + cleared.error();
    std::cerr << text << std::endl;
    on_failure(util::error(text));
  });
}

}  // namespace app
