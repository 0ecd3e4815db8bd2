#include "app/window/init_scripts.h"

#include "shell/embedded_config.h"

namespace app {

std::vector<std::string> initialization_scripts(const WindowConfig& config) {
  return {
      "window.seloConfig = " + serialize_window_config(config),
      std::string(embedded::toast_fullscreen_js.view()),
      std::string(embedded::page_events_js.view()),
      std::string(embedded::site_style_js.view()),
      std::string(embedded::theme_sync_js.view()),
      std::string(embedded::sign_in_js.view()),
      std::string(embedded::custom_js.view()),
  };
}

}  // namespace app
