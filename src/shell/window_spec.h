#pragma once
// Everything needed to build one window with its web view. The builder only collects; the window
// is created in one step from the finished spec.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/geometry.h"
#include "shell/load_failure.h"
#include "shell/site_permission.h"
#include "shell/url_pattern.h"
#include "shell/window.h"

namespace shell {

// The opener's web-view context, handed over with a page's request for a new window, so that the
// new page shares the opener's session. Opaque to the program.
class OpenerContext {
 public:
  virtual ~OpenerContext() = default;
};

struct NewWindowFeatures {
  std::optional<LogicalSize> size;
  std::optional<LogicalPosition> position;
  std::shared_ptr<OpenerContext> opener;
  // Shown in place of a page that fails to load; without it, the engine's own error text is.
  LoadErrorPage load_error_page;
};

// What a page asked for; the handler answers with the window that serves it, or nothing to refuse.
struct NewWindowRequest {
  std::string url;
  NewWindowFeatures features;
};
using NewWindowHandler = std::function<std::shared_ptr<Window>(const NewWindowRequest&)>;

enum class TitleBarStyle { Visible, Overlay };

// What the web engine allows the window's pages beyond its defaults.
struct EngineFeatures {
  // Any certificate is accepted on https connections (for hosts with self-signed certificates).
  bool ignore_certificate_errors = false;
  bool shared_array_buffer = false;
  bool webgpu = false;
  bool operator==(const EngineFeatures&) const = default;
};

struct WindowSpec {
  std::string label;
  // Resolved against the application's own asset origin: absolute URLs are used unchanged, relative
  // ones name a compiled-in front-end file.
  std::string start;
  // Empty: the window shows its page's title, and `untitled_title` while the page has none (the
  // application's identifier when that is empty too), until the program sets a title of its own.
  std::string title;
  std::string untitled_title;
  bool visible = true;
  std::string user_agent;
  bool resizable = true;
  bool maximized = false;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool always_on_top = false;
  bool incognito = false;
  bool fullscreen = false;
  bool drag_drop = true;
  NewWindowHandler new_window_handler;
  // Whether the window's pages may navigate to the program's own scheme: true for a window of the
  // program's own front-end. Its documents count as the program's own, so a window of a web site
  // refuses every navigation and popup there (the program itself never loads one in it).
  bool pages_may_open_local_scheme = true;
  // Answers the pages' requests for devices and services; without one every request is refused.
  std::shared_ptr<const PermissionPolicy> permissions;
  // The configured pattern of addresses that stay in the window, which the page scripts ask about
  // at each link they route; without one their domain rule decides.
  std::shared_ptr<const UrlPattern> internal_urls;
  // Run at the start of every document of the top-level frame, in order, never in frames.
  std::vector<std::string> init_scripts;
  EngineFeatures engine_features;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<Theme> theme;
  std::optional<std::string> proxy_url;
  std::optional<LogicalPosition> position;
  bool focused = false;
  std::shared_ptr<OpenerContext> opener;
  // Shown in place of a page that fails to load; without it, the engine's own error text is.
  LoadErrorPage load_error_page;
};

}  // namespace shell
