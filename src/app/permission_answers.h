#pragma once
// The file that keeps the person's answers to the site's permission prompts.
#include <map>
#include <string>
#include <string_view>

#include "shell/site_permission.h"

namespace app {

inline constexpr std::string_view site_permissions_file_name = ".site-permissions.json";

// The person's answers: origin, then kind, then whether it was allowed.
using PermissionAnswers = std::map<std::string, std::map<shell::PermissionKind, bool>>;

// The file's form: {"https://host:port": {"camera": true, "microphone": false}}. Entries that do
// not read (unknown kinds, values that are not booleans) are left out; text that is not such an
// object gives no answers.
PermissionAnswers parse_permission_answers(std::string_view text);
std::string format_permission_answers(const PermissionAnswers& answers);

}  // namespace app
