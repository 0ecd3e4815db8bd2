// URL parsing: an absolute URL has a lower-case scheme of the URL grammar and keeps its text.
#include "shell/url.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/must.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto url = shell::parse_url(text)) {
    MUST(!url->scheme.empty() && std::islower(static_cast<unsigned char>(url->scheme[0])));
    MUST(url->text == text);
    MUST(text.size() > url->scheme.size() && text[url->scheme.size()] == ':');
  }
  return 0;
}
