#include "app/config/selo_config.h"

#include "shell/embedded_config.h"
#include "util/fatal.h"
#include "util/json_read.h"

namespace app {

namespace {

using util::Json;
using util::RecordReader;

template <class T>
PlatformSpecific<T> read_platform_specific(const Json& value, T (*read)(const Json&)) {
  const RecordReader record(value, "PlatformSpecific");
  auto member = [&](std::string_view key) {
    const Json* found = record.find(key);
    if (found == nullptr) throw util::JsonReadError("missing field `" + std::string(key) + "`");
    return read(*found);
  };
  return {member("macos"), member("linux"), member("windows")};
}

WindowConfig read_window_config(const Json& value) {
  const RecordReader r(value, "WindowConfig");
  WindowConfig c;
  c.url = r.text("url");
  c.hide_title_bar = r.boolean("hide_title_bar");
  c.fullscreen = r.boolean("fullscreen");
  c.maximize = r.boolean("maximize");
  c.width = r.number("width");
  c.height = r.number("height");
  c.resizable = r.boolean("resizable");
  c.url_type = r.text("url_type");
  c.always_on_top = r.boolean("always_on_top");
  c.dark_mode = r.boolean("dark_mode");
  c.disabled_web_shortcuts = r.boolean("disabled_web_shortcuts");
  c.activation_shortcut = r.text("activation_shortcut");
  c.hide_on_close = r.boolean("hide_on_close");
  c.incognito = r.boolean("incognito");
  c.title = r.optional_text("title");
  c.enable_wasm = r.boolean("enable_wasm");
  c.enable_drag_drop = r.boolean("enable_drag_drop");
  c.new_window = r.or_default("new_window", false, &RecordReader::boolean);
  c.start_to_tray = r.boolean("start_to_tray");
  c.force_internal_navigation =
      r.or_default("force_internal_navigation", false, &RecordReader::boolean);
  c.internal_url_regex = r.or_default("internal_url_regex", std::string(), &RecordReader::text);
  c.zoom = r.or_default("zoom", std::uint32_t{100}, &RecordReader::u32);
  c.min_width = r.or_default("min_width", 0.0, &RecordReader::number);
  c.min_height = r.or_default("min_height", 0.0, &RecordReader::number);
  c.ignore_certificate_errors =
      r.or_default("ignore_certificate_errors", false, &RecordReader::boolean);
  return c;
}

SeloConfig read_selo_config(const Json& value) {
  const RecordReader r(value, "SeloConfig");
  SeloConfig c;
  for (const Json& window : r.list("windows")) c.windows.push_back(read_window_config(window));
  c.user_agent = read_platform_specific<std::string>(r.object("user_agent"), util::read_text);
  c.system_tray = read_platform_specific<bool>(r.object("system_tray"), util::read_bool);
  c.system_tray_path = r.text("system_tray_path");
  c.proxy_url = r.text("proxy_url");
  c.multi_instance = r.or_default("multi_instance", false, &RecordReader::boolean);
  c.multi_window = r.or_default("multi_window", false, &RecordReader::boolean);
  return c;
}

ShellConfig read_shell_config(const Json& value) {
  const RecordReader r(value, "ShellConfig");
  ShellConfig c;
  c.product_name = r.optional_text("productName");
  c.identifier = r.text("identifier");
  c.version = r.or_default("version", std::string(), &RecordReader::text);
  return c;
}

template <class T>
util::Result<T> parse_document(std::string_view text, T (*read)(const Json&)) {
  try {
    return read(util::parse_strict(text));
  } catch (const util::JsonReadError& failure) {
    return util::error(failure.what());
  }
}

}  // namespace

util::Result<SeloConfig> parse_selo_config(std::string_view text) {
  return parse_document(text, read_selo_config);
}

util::Result<ShellConfig> parse_shell_config(std::string_view text) {
  return parse_document(text, read_shell_config);
}

LoadedConfig load_embedded_config() {
  auto selo = parse_selo_config(embedded::selo_config_json.view());
  if (!selo) util::fatal("Failed to parse selo config", selo.error());
  auto shell = parse_shell_config(embedded::shell_config_json.view());
  if (!shell) util::fatal("Failed to parse shell config", shell.error());
  return {std::move(selo).value(), std::move(shell).value()};
}

std::string serialize_window_config(const WindowConfig& c) {
  nlohmann::ordered_json j;
  j["url"] = c.url;
  j["hide_title_bar"] = c.hide_title_bar;
  j["fullscreen"] = c.fullscreen;
  j["maximize"] = c.maximize;
  j["width"] = c.width;
  j["height"] = c.height;
  j["resizable"] = c.resizable;
  j["url_type"] = c.url_type;
  j["always_on_top"] = c.always_on_top;
  j["dark_mode"] = c.dark_mode;
  j["disabled_web_shortcuts"] = c.disabled_web_shortcuts;
  j["activation_shortcut"] = c.activation_shortcut;
  j["hide_on_close"] = c.hide_on_close;
  j["incognito"] = c.incognito;
  j["title"] = c.title ? nlohmann::ordered_json(*c.title) : nlohmann::ordered_json(nullptr);
  j["enable_wasm"] = c.enable_wasm;
  j["enable_drag_drop"] = c.enable_drag_drop;
  j["new_window"] = c.new_window;
  j["start_to_tray"] = c.start_to_tray;
  j["force_internal_navigation"] = c.force_internal_navigation;
  j["internal_url_regex"] = c.internal_url_regex;
  j["zoom"] = c.zoom;
  j["min_width"] = c.min_width;
  j["min_height"] = c.min_height;
  j["ignore_certificate_errors"] = c.ignore_certificate_errors;
  // Non-finite floats come out as null; strings with invalid UTF-8 are replaced rather than thrown.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app
