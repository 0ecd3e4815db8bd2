#include "app/window/init_scripts.h"

#include <nlohmann/json.hpp>

#include "app/config/embedded_config.h"
#include "app/config/selo_config.h"

namespace app {

namespace {

// The link rules' script with the public suffix table in place of its placeholder: the program
// keeps one copy of the table, which its own link decisions read too. Made once, for every window.
// The table is ASCII (its rules in Punycode), so the script stays ASCII-only like the embedded
// ones.
std::string make_page_events_script() {
  static constexpr std::string_view placeholder = "'@embedded:public_suffixes'";
  std::string script(embedded::page_events_js.view());
  const auto at = script.find(placeholder);
  if (at != std::string::npos) {
    script.replace(at, placeholder.size(),
                   nlohmann::json(std::string(embedded::public_suffixes.view())).dump());
  }
  return script;
}

const std::string& page_events_script() {
  static const std::string script = make_page_events_script();
  return script;
}

}  // namespace

std::vector<std::string> initialization_scripts(const WindowConfig& config) {
  // The page events' script makes the namespace that the later scripts add their parts to; all of
  // them run at document start, before the site's first script.
  return {
      "window.seloConfig = " + serialize_window_config(config),
      page_events_script(),
      std::string(embedded::toast_fullscreen_js.view()),
      std::string(embedded::site_style_js.view()),
      std::string(embedded::theme_sync_js.view()),
      std::string(embedded::sign_in_js.view()),
      std::string(embedded::app_badge_js.view()),
      std::string(embedded::custom_js.view()),
  };
}

}  // namespace app
