#pragma once
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace util {

// Replaces the file's content as one step: the text goes to a new file beside it, which is flushed
// to the disk and then renamed over the old one. Readers, and the file after a crash or a kill at
// any moment, see either the old content or the new, never a part. The new file is private to the
// user (mode 0600). The directory must exist.
Status replace_file(const std::filesystem::path& path, std::string_view content);

}  // namespace util
