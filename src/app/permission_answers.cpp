/*
 * Converts the permission answers between their JSON file text and the map from origin to kind.
 * Parsing skips what does not read instead of failing, and formatting writes every entry with its
 * kind by name.
 */
#include "app/permission_answers.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace app {

namespace {

using Json = nlohmann::json;

}  // namespace

PermissionAnswers parse_permission_answers(std::string_view text) {
  // With exceptions off, text that is not valid JSON parses to a discarded value, which is not an
  // object, so an empty map is returned.
  const Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  PermissionAnswers answers;
  if (!document.is_object()) return answers;
  for (const auto& [origin, kinds] : document.items()) {
    if (!kinds.is_object()) continue;
    for (const auto& [name, allowed] : kinds.items()) {
      const auto kind = shell::permission_kind_named(name);
      if (kind && allowed.is_boolean()) answers[origin][*kind] = allowed.get<bool>();
    }
  }
  return answers;
}

std::string format_permission_answers(const PermissionAnswers& answers) {
  Json document = Json::object();
  for (const auto& [origin, kinds] : answers) {
    Json& entry = document[origin] = Json::object();
    for (const auto& [kind, allowed] : kinds)
      entry[std::string(shell::permission_kind_name(kind))] = allowed;
  }
  // The dump is indented by two spaces. std::map keeps origins and kinds sorted, so the same
  // answers always give the same text.
  return document.dump(2);
}

}  // namespace app
