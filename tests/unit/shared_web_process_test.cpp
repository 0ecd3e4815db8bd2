#include "shell/shared_web_process.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

shell::WindowSpec site_window() {
  shell::WindowSpec spec;
  spec.label = "selo";
  spec.init_scripts = {"window.seloConfig = {}", "custom();"};
  spec.user_agent = "Agent/1";
  spec.pages_may_open_local_scheme = false;
  return spec;
}

TEST(SharedWebProcessTest, windows_share_a_process_only_with_the_same_page_scripts_and_session) {
  struct Case {
    const char* what;
    std::function<void(shell::WindowSpec&)> change;
    bool may_share;
  };
  const Case cases[] = {
      {"another label, title, size, user agent",
       [](shell::WindowSpec& s) {
         s.label = "selo-1";
         s.title = "other";
         s.inner_size = {300, 200};
         s.user_agent = "Agent/2";
       },
       true},
      {"another page script", [](shell::WindowSpec& s) { s.init_scripts.back() = "other();"; },
       false},
      {"no dropped files", [](shell::WindowSpec& s) { s.drag_drop = false; }, false},
      {"incognito", [](shell::WindowSpec& s) { s.incognito = true; }, false},
      {"the program's own pages",
       [](shell::WindowSpec& s) { s.pages_may_open_local_scheme = true; }, false},
      {"SharedArrayBuffer",
       [](shell::WindowSpec& s) { s.engine_features.shared_array_buffer = true; }, false},
  };
  const auto first = shell::shared_process_terms(site_window());
  for (const Case& c : cases) {
    auto spec = site_window();
    c.change(spec);
    EXPECT_EQ(shell::shared_process_terms(spec) == first, c.may_share) << c.what;
  }
}

}  // namespace
