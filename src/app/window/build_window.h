#pragma once
#include <memory>
#include <string>

#include "app/config/config.h"
#include "shell/app.h"

namespace app {

// What the window is built for: a start-address window or a page's request.
struct WindowRequest {
  std::string label;
  std::string start;
  bool visible = false;
  std::optional<shell::NewWindowFeatures> features;
};

// The main window "selo", built hidden; fatal when it cannot be built.
std::shared_ptr<shell::Window> create_main_window(shell::App& app,
                                                  const std::shared_ptr<const Config>& config);

// A window on the configured start address, built hidden.
util::Result<std::shared_ptr<shell::Window>> build_start_window(
    shell::App& app, const std::shared_ptr<const Config>& config, const std::string& label);

// Builds any window of the application from the main window's configuration.
util::Result<std::shared_ptr<shell::Window>> build_webview_window(
    shell::App& app, const std::shared_ptr<const Config>& config, WindowRequest request);

// A further window on the start address, shown and focused; failures are dropped.
void open_new_window(shell::App& app);

// Serves a page's request for a new window; nothing means the request is refused.
std::shared_ptr<shell::Window> handle_new_window_request(
    shell::App& app, const std::shared_ptr<const Config>& config,
    const shell::NewWindowRequest& request);

}  // namespace app
