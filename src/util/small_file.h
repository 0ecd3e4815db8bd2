#pragma once
// Reads a file the program keeps for itself (the window states, the answers to permission prompts)
// without trusting what stands at its path: a folder, a pipe, a device (a link to /dev/zero) or a
// file that grew without end must neither hang the reader, nor fill its memory, nor end the
// program.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "util/result.h"

namespace util {

// The file's content; nothing when there is no file at the path. An error names what was wrong:
// something other than a regular file, a file larger than `max_bytes`, or the system's refusal to
// open or read it. Opened without waiting (a pipe never blocks) and never read past `max_bytes`.
Result<std::optional<std::string>> read_small_file(const std::filesystem::path& path,
                                                   std::size_t max_bytes);

}  // namespace util
