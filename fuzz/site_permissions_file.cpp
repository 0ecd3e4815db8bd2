// The site-permissions file: what parses is written back in a form that parses to the same
// answers, and no answer ever lets another site in.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/site_permissions.h"
#include "fuzz/must.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const app::PermissionAnswers answers = app::parse_permission_answers(text);
  MUST(app::parse_permission_answers(app::format_permission_answers(answers)) == answers);
  for (const auto& [origin, kinds] : answers) {
    for (const auto& [kind, allowed] : kinds) {
      const auto verdict =
          app::decide_permission({origin, {kind}}, "https://jobs.example.org/", answers);
      MUST(verdict != shell::PermissionVerdict::Allow || allowed);
    }
  }
  MUST(app::decide_permission({"https://example.com", {shell::PermissionKind::Camera}},
                              "https://jobs.example.org/",
                              answers) == shell::PermissionVerdict::Block);
  return 0;
}
