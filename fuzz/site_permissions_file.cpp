// The site-permissions file: what parses is written back in a form that parses to the same
// answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/permission_answers.h"
#include "fuzz/must.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const app::PermissionAnswers answers = app::parse_permission_answers(text);
  MUST(app::parse_permission_answers(app::format_permission_answers(answers)) == answers);
  return 0;
}
