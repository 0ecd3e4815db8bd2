// Addresses handed to the desktop: a mailto: loses its attachment fields once and for all (taking
// them off again changes nothing) and never grows; any other URL stays as it is.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/must.h"
#include "shell/external_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string handed = shell::without_mail_attachments(text);
  MUST(handed.size() <= text.size());
  MUST(shell::without_mail_attachments(handed) == handed);
  std::string scheme(text.substr(0, 7));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "mailto:") MUST(handed == text);
  return 0;
}
