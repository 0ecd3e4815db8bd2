// Download file names from pages: the output-path rule never lets a name reach outside the
// Downloads folder, and the next free-name candidate stays in the same folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/invoke/download_target.h"
#include "fuzz/must.h"
#include "util/unique_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path folder = "/downloads";
  if (auto path = app::output_path(folder, name)) {
    const auto& relative = path.value().relative;
    MUST(relative.is_relative());
    for (const auto& part : relative) MUST(part != "..");
    const std::string next = util::next_file_candidate((folder / relative).string());
    MUST(std::filesystem::path(next).parent_path() == (folder / relative).parent_path());
  } else {
    MUST(path.error() == "Invalid output path");
  }
  return 0;
}
