#pragma once
// Free file names: "report.pdf" becomes "report-1.pdf", "report-1.pdf" becomes "report-2.pdf".
#include <string>
#include <string_view>

namespace util {

// The first path, starting with `path` itself, for which the file system reports no entry
// (following links: a folder counts as taken, a dangling link does not). Entries that cannot be
// examined count as free. Invalid UTF-8 in the result is replaced by U+FFFD.
std::string check_file_or_append(std::string_view path);

// The path tried after `taken`: the number after the stem's last "-" raised by one (wrapping after
// 4294967295), or "-1" added to the stem; the extension is kept.
std::string next_file_candidate(std::string_view taken);

}  // namespace util
