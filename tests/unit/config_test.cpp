/*
 * Checks that selo configuration documents are parsed strictly and filled with defaults, that a
 * window configuration serialises in a fixed key order, and that the page initialisation scripts
 * and shipped embedded resources are complete. Most tests build their input with document(), which
 * gives a full, valid wrapper with one window. Each case then splices extra members in or drops
 * one required window member. Errors are matched by substring, so an expected message only needs
 * to appear somewhere in the parser's error text.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/config/embedded_config.h"
#include "app/config/selo_config.h"
#include "app/window/init_scripts.h"

namespace {

// A complete wrapper document with one window; `window_extra` and `top_extra` are spliced in.
std::string document(const std::string& window_extra = "", const std::string& top_extra = "",
                     const std::string& drop = "") {
  // The window object lists every required member and ends with start_to_tray, so spliced
  // `window_extra` text must begin with a comma.
  std::string window =
      R"({"url":"https://jobs.example.org/","url_type":"web","hide_title_bar":false,)"
      R"("fullscreen":false,"width":1200,"height":780,"resizable":true,)"
      R"("always_on_top":false,"dark_mode":false,"activation_shortcut":"",)"
      R"("disabled_web_shortcuts":false,"hide_on_close":true,"incognito":false,)"
      R"("enable_wasm":false,"enable_drag_drop":true,"maximize":false,)"
      R"("start_to_tray":false)" +
      window_extra + "}";
  // Dropping "start_to_tray" finds its key, then the next ',' or '}' (here the closing '}'),
  // erases the member, and leaves `..."maximize":false,}`. The dangling comma before '}' is then
  // removed. A member in the middle is erased together with its own trailing comma instead.
  if (!drop.empty()) {
    const auto at = window.find("\"" + drop + "\"");
    const auto end = window.find_first_of(",}", at);
    window.erase(at, end - at + (window[end] == ',' ? 1 : 0));
    if (window[window.size() - 2] == ',') window.erase(window.size() - 2, 1);
  }
  return R"({"windows":[)" + window +
         R"(],"user_agent":{"macos":"m","linux":"l","windows":"w"},)"
         R"("system_tray":{"macos":false,"linux":true,"windows":true},)"
         R"("system_tray_path":"png/icon_512.png","proxy_url":"")" +
         top_extra + "}";
}

// The document gives the linux entries "l" and true, so these expectations hold where current()
// picks the linux member.
TEST(Config, a_window_without_optional_fields_takes_the_defaults) {
  auto config = app::parse_selo_config(document());
  ASSERT_TRUE(config) << config.error();
  const app::WindowConfig& w = config->windows.front();
  EXPECT_FALSE(w.title.has_value());
  EXPECT_FALSE(w.new_window);
  EXPECT_FALSE(w.force_internal_navigation);
  EXPECT_EQ(w.internal_url_regex, "");
  EXPECT_EQ(w.zoom, 100u);
  EXPECT_EQ(w.min_width, 0);
  EXPECT_EQ(w.min_height, 0);
  EXPECT_FALSE(w.ignore_certificate_errors);
  EXPECT_FALSE(config->multi_instance);
  EXPECT_FALSE(config->multi_window);
  EXPECT_EQ(config->user_agent.current(), "l");
  EXPECT_TRUE(config->system_tray.current());
}

// An unknown key is accepted and ignored rather than rejected. A null title counts as absent, but
// null for a boolean is a type error. "field given twice" works because document() already has a
// width.
TEST(Config, documents_are_read_strictly) {
  struct Case {
    const char* what;
    std::string text;
    const char* error;  // nullptr: loads
  };
  // In the last case the missing member is user_agent's `windows`, whose name happens to equal the
  // top-level list key. The substring match therefore cannot tell the two apart.
  const Case cases[] = {
      {"unknown keys at both levels",
       document(R"(,"inject":[1])", R"(,"inject":[],"extra":{"a":1})"), nullptr},
      {"title null is absent", document(R"(,"title":null)"), nullptr},
      {"zoom above 100", document(R"(,"zoom":150)"), nullptr},
      {"required field missing", document("", "", "start_to_tray"),
       "missing field `start_to_tray`"},
      {"negative zoom", document(R"(,"zoom":-1)"), "invalid value: integer `-1`, expected u32"},
      {"fractional zoom", document(R"(,"zoom":1.5)"),
       "invalid type: floating point `1.5`, expected u32"},
      {"zoom beyond 32 bits", document(R"(,"zoom":4294967296)"),
       "invalid value: integer `4294967296`, expected u32"},
      {"wrong type", document(R"(,"new_window":"yes")"),
       "invalid type: string \"yes\", expected a boolean"},
      {"null for an optional boolean", document(R"(,"new_window":null)"),
       "invalid type: null, expected a boolean"},
      {"field given twice", document(R"(,"width":1)"), "duplicate field `width`"},
      {"trailing garbage", document() + " x", "syntax error"},
      {"not an object", "[]", "invalid type: sequence, expected struct SeloConfig"},
      {"platform member missing",
       R"({"windows":[],"user_agent":{"macos":"m","linux":"l"},"system_tray":{"macos":false,"linux":true,"windows":true},"system_tray_path":"","proxy_url":""})",
       "missing field `windows`"},
  };
  for (const Case& c : cases) {
    auto config = app::parse_selo_config(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(config) << c.what << ": " << config.error();
    } else {
      ASSERT_FALSE(config) << c.what;
      EXPECT_NE(config.error().find(c.error), std::string::npos)
          << c.what << ": " << config.error();
    }
  }
}

// The 12 replaced characters are exactly `"width":1200`, so only the number changes to 1200.0.
TEST(Config, whole_and_fractional_sizes_load_alike) {
  auto whole = app::parse_selo_config(document());
  std::string text = document();
  text.replace(text.find("\"width\":1200"), 12, "\"width\":1200.0");
  auto fractional = app::parse_selo_config(text);
  ASSERT_TRUE(whole && fractional);
  EXPECT_EQ(whole->windows[0].width, fractional->windows[0].width);
}

// The output order differs from the input order, sizes come out as doubles ("1200.0", "0.0"), and
// an absent title is written as null.
TEST(Config, the_window_configuration_serialises_in_declaration_order) {
  auto config = app::parse_selo_config(document());
  ASSERT_TRUE(config);
  EXPECT_EQ(
      app::serialize_window_config(config->windows.front()),
      R"({"url":"https://jobs.example.org/","hide_title_bar":false,"fullscreen":false,)"
      R"("maximize":false,"width":1200.0,"height":780.0,"resizable":true,"url_type":"web",)"
      R"("always_on_top":false,"dark_mode":false,"disabled_web_shortcuts":false,)"
      R"("activation_shortcut":"","hide_on_close":true,"incognito":false,"title":null,)"
      R"("enable_wasm":false,"enable_drag_drop":true,"new_window":false,"start_to_tray":false,)"
      R"("force_internal_navigation":false,"internal_url_regex":"","zoom":100,"min_width":0.0,)"
      R"("min_height":0.0,"ignore_certificate_errors":false})");
}

// Only width and title are set, so the rest are the WindowConfig defaults. The title check
// confirms that a set optional is written as its string.
TEST(Config, non_finite_sizes_serialise_as_null) {
  app::WindowConfig window;
  window.width = std::numeric_limits<double>::infinity();
  window.title = "T";
  const std::string text = app::serialize_window_config(window);
  EXPECT_NE(text.find(R"("width":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("title":"T")"), std::string::npos) << text;
}

// Any "'@embedded:" text left in a script would be an unreplaced reference to embedded content.
TEST(Config, every_page_script_is_complete_with_the_suffix_table_in_place) {
  app::WindowConfig window;
  window.url = "https://jobs.example.co.uk/start";
  const auto scripts = app::initialization_scripts(window);
  // Exactly eight scripts; the test indexes scripts[1] as the link rules' script.
  ASSERT_EQ(scripts.size(), 8u);
  for (const std::string& script : scripts) {
    EXPECT_EQ(script.find("'@embedded:"), std::string::npos) << script.substr(0, 80);
  }
  // The table's line for "uk" lands in the link rules' script as part of a string literal.
  EXPECT_NE(scripts[1].find("\\nuk:"), std::string::npos);
  // Stored ASCII-only: the menu's Chinese labels are escapes.
  for (const std::string& script : scripts) {
    EXPECT_TRUE(std::ranges::all_of(script, [](unsigned char c) { return c < 0x80; }))
        << script.substr(0, 80);
  }
  EXPECT_NE(scripts[1].find("'\\u4e0b\\u8f7d\\u56fe\\u7247'"), std::string::npos);
}

// The scripts after the one that makes the page scripts' namespace take it as they start; one
// before it would find none, and a site's script could put its own there first.
TEST(Config, the_page_scripts_namespace_is_made_before_any_script_uses_it) {
  const auto scripts = app::initialization_scripts(app::WindowConfig{});
  const auto maker = std::ranges::find_if(scripts, [](const std::string& script) {
    return script.find("Object.defineProperty(window, '__selo'") != std::string::npos;
  });
  ASSERT_NE(maker, scripts.end());
  // Every script ahead of the namespace maker must not mention __selo at all, not just avoid using
  // it.
  for (auto script = scripts.begin(); script != maker; ++script)
    EXPECT_EQ(script->find("__selo"), std::string::npos) << script->substr(0, 80);
  // At least one later script must bind the namespace this way for the ordering check to mean
  // anything.
  EXPECT_TRUE(std::any_of(maker + 1, scripts.end(), [](const std::string& script) {
    return script.find("const selo = window.__selo;") != std::string::npos;
  }));
}

// Loads the documents compiled into the binary, not test text.
TEST(Config, the_shipped_documents_load) {
  auto selo = app::parse_selo_config(embedded::selo_config_json.view());
  auto shell = app::parse_shell_config(embedded::shell_config_json.view());
  ASSERT_TRUE(selo) << selo.error();
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ(shell->product_name, "Harlune");
  EXPECT_EQ(shell->identifier, "com.selo.qv58013");
  const app::WindowConfig& w = selo->windows.front();
  EXPECT_EQ(w.url.rfind("https://", 0), 0u);
  EXPECT_EQ(w.min_width, 1000);
  EXPECT_EQ(w.min_height, 800);
  std::vector<int> icon_sizes;
  // Each icon must be square with 4 bytes of RGBA per pixel. For example, a 16-pixel icon has
  // 16·16·4 = 1024 bytes.
  for (const shell::EmbeddedImage& icon : embedded::window_icons) {
    EXPECT_EQ(icon.width, icon.height);
    EXPECT_EQ(icon.rgba.view().size(), std::size_t(icon.width) * icon.height * 4);
    icon_sizes.push_back(icon.width);
  }
  // The icons must appear in increasing size order, not just as a set.
  EXPECT_EQ(icon_sizes, (std::vector<int>{16, 24, 32, 48, 64}));
  EXPECT_EQ(embedded::embedded_files.size(), 3u);
}

}  // namespace
