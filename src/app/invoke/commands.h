#pragma once
// Bodies of the page commands. Errors are the texts the page's promise is rejected with.
#include <string>

#include "app/invoke/params.h"
#include "shell/app.h"
#include "util/result.h"

namespace app {

util::Status download_file(shell::App& app, DownloadFileParams params);
util::Status download_file_by_binary(shell::App& app, BinaryDownloadParams params);
// The page's own name for a notification it sent, and the window it came from: a click on the
// notification brings the main window forward and hands the name to that window's page; the same
// name withdraws it. An empty name sends a notification that leads nowhere.
struct NotificationSender {
  std::string window_label;
  std::string id;
};
util::Status send_notification(shell::App& app, const NotificationParams& params,
                               const NotificationSender& sender = {});
void close_notification(shell::App& app, const NotificationSender& sender);
void update_theme_mode(shell::App& app, const std::string& mode);
// Answers only on failure: on success the application restarts.
void clear_cache_and_restart(shell::App& app, std::function<void(util::Status)> on_failure);

}  // namespace app
