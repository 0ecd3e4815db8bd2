// File names that servers and addresses propose for the web view's own downloads: whatever comes
// in, the saved name is one plain, visible file name that fits a file system and stays in its
// folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/must.h"
#include "util/attachment_name.h"
#include "util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is the proposed name, the rest the address.
  const auto newline = input.find('\n');
  const std::string_view suggested = input.substr(0, newline);
  const std::string_view url =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  const std::string name = util::attachment_file_name(suggested, url);
  MUST(!name.empty() && name.size() <= 255);
  MUST(name.front() != '.');
  MUST(name.find_first_of("/\\") == std::string::npos);
  for (const char c : name) MUST(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  MUST(util::is_valid_utf8(name));
  return 0;
}
