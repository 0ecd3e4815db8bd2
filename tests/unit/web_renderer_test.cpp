/*
 * Checks choose_web_renderer against a table of cases. Each case builds a scratch DRI folder of
 * empty device files, may preset the variable, calls the function with that folder and compares
 * the variable afterwards with the expected value, where nullopt means unset. The variable is
 * cleared before each call and again in TearDown, so no case sees a value left by another.
 */
#include "shell/gtk/web/web_renderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

constexpr const char* variable = "WEBKIT_DISABLE_DMABUF_RENDERER";

struct Case {
  const char* name;
  bool dri_dir_exists;
  std::vector<std::string> devices;
  std::optional<std::string> user_value;
  std::optional<std::string> expected;
};

class WebRenderer : public testing::TestWithParam<Case> {
 protected:
  void TearDown() override { ::unsetenv(variable); }
};

TEST_P(WebRenderer, TurnsTheDmabufRendererOffOnlyWithoutAGpuAndWhenTheUserLeftItAlone) {
  const Case& c = GetParam();
  testsupport::ScratchDir scratch;
  const auto dri = scratch / "dri";
  if (c.dri_dir_exists) {
    std::filesystem::create_directory(dri);
    // Only the file names differ between cases: card0 alone still yields "1", while adding
    // renderD128 leaves the variable unset.
    for (const auto& device : c.devices) std::ofstream(dri / device).put('\0');
  }
  ::unsetenv(variable);
  if (c.user_value) ::setenv(variable, c.user_value->c_str(), 1);

  shell::gtk::choose_web_renderer(dri.string());

  const char* value = ::getenv(variable);
  // getenv gives null for an unset variable; mapping that to nullopt lets "left unset" be written
  // as a table value.
  EXPECT_EQ(value ? std::optional<std::string>(value) : std::nullopt, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WebRenderer,
    testing::Values(Case{"no_drm_devices_at_all", false, {}, std::nullopt, "1"},
                    Case{"display_card_without_render_node", true, {"card0"}, std::nullopt, "1"},
                    Case{"render_node", true, {"card0", "renderD128"}, std::nullopt, std::nullopt},
                    Case{"users_choice_is_kept", false, {}, "0", "0"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
