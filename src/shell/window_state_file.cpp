#include "shell/window_state_file.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "util/atomic_file.h"
#include "util/small_file.h"

namespace shell {

namespace {

using Json = nlohmann::json;

// Far more than the states of every window anyone opens.
constexpr std::size_t max_window_state_file_bytes = 1 << 20;

std::optional<std::int64_t> read_integer(const Json& value, std::int64_t min, std::int64_t max) {
  std::int64_t number = 0;
  if (value.is_number_unsigned()) {
    const auto unsigned_number = value.get<std::uint64_t>();
    if (unsigned_number > static_cast<std::uint64_t>(max)) return std::nullopt;
    number = static_cast<std::int64_t>(unsigned_number);
  } else if (value.is_number_integer()) {
    number = value.get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (number < min || number > max) return std::nullopt;
  return number;
}

// Reads one field of a state; false when it is missing or has the wrong type or range.
bool read_field(const Json& state, const char* key, std::uint32_t& field) {
  const auto found = state.find(key);
  if (found == state.end()) return false;
  const auto number = read_integer(*found, 0, std::numeric_limits<std::uint32_t>::max());
  if (number) field = static_cast<std::uint32_t>(*number);
  return number.has_value();
}

bool read_field(const Json& state, const char* key, std::int32_t& field) {
  const auto found = state.find(key);
  if (found == state.end()) return false;
  const auto number = read_integer(*found, std::numeric_limits<std::int32_t>::min(),
                                   std::numeric_limits<std::int32_t>::max());
  if (number) field = static_cast<std::int32_t>(*number);
  return number.has_value();
}

bool read_field(const Json& state, const char* key, bool& field) {
  const auto found = state.find(key);
  if (found == state.end() || !found->is_boolean()) return false;
  field = found->get<bool>();
  return true;
}

std::optional<WindowState> read_state(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  WindowState state;
  const bool complete =
      read_field(value, "width", state.width) && read_field(value, "height", state.height) &&
      read_field(value, "x", state.x) && read_field(value, "y", state.y) &&
      read_field(value, "prev_x", state.prev_x) && read_field(value, "prev_y", state.prev_y) &&
      read_field(value, "maximized", state.maximized) &&
      read_field(value, "visible", state.visible) &&
      read_field(value, "decorated", state.decorated) &&
      read_field(value, "fullscreen", state.fullscreen);
  if (!complete) return std::nullopt;
  return state;
}

}  // namespace

std::optional<WindowStates> parse_window_states(std::string_view text) {
  const Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) return std::nullopt;
  WindowStates states;
  for (const auto& [label, value] : document.items()) {
    auto state = read_state(value);
    if (!state) return std::nullopt;
    states.emplace(label, *state);
  }
  return states;
}

std::string format_window_states(const WindowStates& states) {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  for (const auto& [label, state] : states) {
    document[label] = {
        {"width", state.width},
        {"height", state.height},
        {"x", state.x},
        {"y", state.y},
        {"prev_x", state.prev_x},
        {"prev_y", state.prev_y},
        {"maximized", state.maximized},
        {"visible", state.visible},
        {"decorated", state.decorated},
        {"fullscreen", state.fullscreen},
    };
  }
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

util::Result<WindowStates> read_window_state_file(const std::filesystem::path& dir) {
  auto text = util::read_small_file(dir / window_state_file_name, max_window_state_file_bytes);
  if (!text) return util::error(text.error());
  if (!text.value()) return WindowStates{};
  return parse_window_states(*text.value()).value_or(WindowStates{});
}

util::Status write_window_state_file(const std::filesystem::path& dir, const WindowStates& states) {
  std::error_code failure;
  std::filesystem::create_directories(dir, failure);
  if (failure) return util::error("Failed to create " + dir.string() + ": " + failure.message());
  return util::replace_file(dir / window_state_file_name, format_window_states(states));
}

}  // namespace shell
