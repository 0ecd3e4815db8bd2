#include "app/config/selo_config.h"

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

// One reader per field type; a present value must have the field's type.
void read_value(const Json& value, std::string& field) { field = util::read_text(value); }
void read_value(const Json& value, bool& field) { field = util::read_bool(value); }
void read_value(const Json& value, double& field) { field = util::read_number(value); }
void read_value(const Json& value, std::uint32_t& field) { field = util::read_u32(value); }
// Null reads as absent.
void read_value(const Json& value, std::optional<std::string>& field) {
  if (value.is_null()) {
    field.reset();
  } else {
    field = util::read_text(value);
  }
}

template <class T>
void read_field(const RecordReader& record, std::string_view key, T& field) {
  const Json* value = record.find(key);
  if (value == nullptr) throw util::JsonReadError("missing field `" + std::string(key) + "`");
  read_value(*value, field);
}

template <class T>
void read_field_if_present(const RecordReader& record, std::string_view key, T& field) {
  if (record.find(key) != nullptr) read_field(record, key, field);
}

WindowConfig read_window_config(const Json& value) {
  const RecordReader r(value, "WindowConfig");
  WindowConfig c;
#define SELO_READ_REQUIRED(type, name, initial) read_field(r, #name, c.name);
#define SELO_READ_OPTIONAL(type, name, initial) read_field_if_present(r, #name, c.name);
  SELO_WINDOW_CONFIG_FIELDS(SELO_READ_REQUIRED, SELO_READ_OPTIONAL)
#undef SELO_READ_REQUIRED
#undef SELO_READ_OPTIONAL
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

namespace {

template <class T>
nlohmann::ordered_json to_json(const T& value) {
  return value;
}
// Absent is written as null.
nlohmann::ordered_json to_json(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string serialize_window_config(const WindowConfig& c) {
  nlohmann::ordered_json j;
#define SELO_WRITE_FIELD(type, name, initial) j[#name] = to_json(c.name);
  SELO_WINDOW_CONFIG_FIELDS(SELO_WRITE_FIELD, SELO_WRITE_FIELD)
#undef SELO_WRITE_FIELD
  // Non-finite floats come out as null; strings with invalid UTF-8 are replaced rather than thrown.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app
