/*
 * Builds every kind of webview window from the shared configuration: the main window, extra
 * windows opened from the tray or menu, and windows a page asks for. All go through
 * build_webview_window, which fills a WindowSpec from the main window's settings. It adds state
 * registered on the app when present, namely internal URLs and the site permission policy. For
 * page requests it overrides the title, position, size, opener and focus. Page requests arrive
 * through handle_new_window_request, installed as the new-window handler only when new_window is
 * configured.
 */
#include "app/window/build_window.h"

#include <cmath>
#include <iostream>

#include "app/site_permissions.h"
#include "app/window/init_scripts.h"
#include "app/window/load_error_page.h"
#include "app/window/multi_window_state.h"
#include "shell/url.h"
#include "util/data_dir.h"
#include "util/fatal.h"
#include "util/main_window_label.h"
#include "util/message_language.h"

namespace app {

namespace {

std::optional<std::filesystem::path> config_dir(shell::App& app) {
  auto dir = app.config_dir();
  if (!dir) return std::nullopt;
  return std::move(dir).value();
}

// A value that is not a number counts as not greater than 0.
bool positive(double value) { return value > 0; }

std::optional<shell::LogicalSize> minimum_size(const WindowConfig& c) {
  // With min_width 400, min_height 0, width 800 and height 600, the minimum is 400x600. With
  // neither minimum set, there is none.
  if (!positive(c.min_width) && !positive(c.min_height)) return std::nullopt;
  return shell::LogicalSize{positive(c.min_width) ? c.min_width : c.width,
                            positive(c.min_height) ? c.min_height : c.height};
}

shell::EngineFeatures engine_features(const WindowConfig& c) {
  // WebAssembly sites get the threads (SharedArrayBuffer) and GPU access they usually need.
  return {c.ignore_certificate_errors, c.enable_wasm, c.enable_wasm};
}

}  // namespace

std::shared_ptr<shell::Window> create_main_window(shell::App& app,
                                                  const std::shared_ptr<const Config>& config) {
  auto window = build_start_window(app, config, util::main_window_label);
  // Only the main window is fatal on failure; the other builders return their error.
  if (!window) util::fatal("Failed to build window", window.error());
  return std::move(window).value();
}

util::Result<std::shared_ptr<shell::Window>> build_start_window(
    shell::App& app, const std::shared_ptr<const Config>& config, const std::string& label) {
  // The start window opens hidden, at the configured URL, with no page features.
  return build_webview_window(app, config, {label, config->main_window().url, false, std::nullopt});
}

util::Result<std::shared_ptr<shell::Window>> build_webview_window(
    shell::App& app, const std::shared_ptr<const Config>& config, WindowRequest request) {
  const SeloConfig& selo = config->selo();
  const ShellConfig& shell = config->shell();
  // The data directory is ensured before every window build, not only the first.
  util::ensure_data_dir(config_dir(app), shell.product_name);
  const WindowConfig& c = config->main_window();

  shell::WindowSpec spec;
  spec.label = std::move(request.label);
  spec.start = std::move(request.start);
  spec.init_scripts = initialization_scripts(c);
  // A window the page asked for shows its page's title, else the host it was opened for; the
  // others the configured title, else their page's, else the product's name.
  const auto requested_url = request.features ? shell::parse_url(spec.start) : std::nullopt;
  if (requested_url && !requested_url->host.empty()) {
    spec.untitled_title = requested_url->host;
  } else {
    spec.title = c.title.value_or("");
    spec.untitled_title = shell.product_name.value_or("");
  }
  spec.visible = request.visible;
  spec.user_agent = selo.user_agent.current();
  spec.resizable = c.resizable;
  spec.maximized = c.maximize;
  spec.inner_size = {c.width, c.height};
  spec.always_on_top = c.always_on_top;
  spec.incognito = c.incognito;
  spec.fullscreen = c.fullscreen;
  spec.min_inner_size = minimum_size(c);
  spec.drag_drop = c.enable_drag_drop;
  spec.pages_may_open_local_scheme = c.url_type == "local";
  if (c.new_window) {
    // app is captured by reference and must outlive the window. The config pointer is copied, so
    // the configuration stays alive with the handler.
    spec.new_window_handler = [&app, config](const shell::NewWindowRequest& page_request) {
      return handle_new_window_request(app, config, page_request);
    };
  }
  spec.engine_features = engine_features(c);
  spec.load_error_page = [](shell::LoadFailure failure, const std::string& address) {
    // The language is chosen when each load fails, not when the window is built.
    return load_error_page(
        failure, address,
        util::messages_in_chinese(std::nullopt) ? PageLanguage::Chinese : PageLanguage::English);
  };
  // Without these states registered, the spec keeps its defaults.
  if (auto state = app.state<MultiWindowState>()) spec.internal_urls = state->internal_urls;
  if (auto permissions = app.state<SitePermissions>()) {
    spec.permissions = permissions->policy(app.runtime());
  }
  spec.title_bar_style =
      c.hide_title_bar ? shell::TitleBarStyle::Overlay : shell::TitleBarStyle::Visible;
  if (c.dark_mode) spec.theme = shell::Theme::Dark;
  // A proxy URL that does not parse is ignored, and the window is built without a proxy.
  if (!selo.proxy_url.empty() && shell::parse_url(selo.proxy_url)) spec.proxy_url = selo.proxy_url;
  // A page's requested size replaces the configured one only when the page gave one; position is
  // always taken from the request.
  if (request.features) {
    spec.position = request.features->position;
    if (request.features->size) spec.inner_size = *request.features->size;
    spec.opener = std::move(request.features->opener);
    spec.focused = true;
  }
  return app.build_window(std::move(spec));
}

void open_new_window(shell::App& app) {
  auto state = app.state<MultiWindowState>();
  if (!state) return;
  const std::string label = state->next_window_label();
  auto window = build_start_window(app, state->config, label);
  // Failures to build, show or focus are ignored, so a failed new window shows nothing.
  if (!window) return;
  (void)window.value()->show();
  (void)window.value()->set_focus();
}

std::shared_ptr<shell::Window> handle_new_window_request(
    shell::App& app, const std::shared_ptr<const Config>& config,
    const shell::NewWindowRequest& request) {
  auto state = app.state<MultiWindowState>();
  // Without the multi-window state, no window is built and null is returned.
  if (!state) return nullptr;
  const std::string label = state->next_window_label();
  // Page-requested windows are visible at once and carry the page's features.
  auto window = build_webview_window(app, config, {label, request.url, true, request.features});
  if (!window) {
    std::cerr << "[Selo] Failed to open requested window: " << window.error() << std::endl;
    return nullptr;
  }
  (void)window.value()->set_focus();
  return std::move(window).value();
}

}  // namespace app
