/*
 * Finds a free file name by numbering the stem: each candidate adds or raises a trailing "-N"
 * before the extension, and check_file_or_append keeps trying candidates until nothing exists at
 * one.
 */
#include "util/unique_file.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

#include "util/utf8.h"

namespace util {

namespace {

namespace fs = std::filesystem;

// An unsigned 32-bit decimal: ASCII digits after at most one "+".
std::optional<std::uint32_t> parse_counter(std::string_view text) {
  // from_chars refuses a leading '+', so one is removed first; a second '+', a '-' or empty text
  // then fails.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow or trailing non-digits, as in "2a", leave the name treated as unnumbered.
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// An error while checking counts as free, so the search stops at that name.
bool is_taken(const fs::path& path) {
  std::error_code failure;
  return fs::exists(path, failure);
}

}  // namespace

std::string next_file_candidate(std::string_view taken) {
  const fs::path path(taken);
  // Only the last dot splits: "archive.tar.gz" becomes "archive.tar-1.gz".
  const std::string stem = utf8_lossy(path.stem().native());
  // Includes its dot; empty for names without one, which then stay without an extension.
  const std::string extension = utf8_lossy(path.extension().native());

  std::string numbered;
  const auto dash = stem.rfind('-');
  const auto counter = dash == std::string::npos
                           ? std::nullopt
                           : parse_counter(std::string_view(stem).substr(dash + 1));
  // "report-3.pdf" gives "report-4.pdf"; "report.pdf" and "report-x.pdf" give "report-1.pdf" and
  // "report-x-1.pdf".
  if (counter) {
    const std::uint32_t next = *counter + 1;  // 4294967295 wraps to 0
    numbered = stem.substr(0, dash) + "-" + std::to_string(next);
  } else {
    numbered = stem + "-1";
  }
  return utf8_lossy((path.parent_path() / (numbered + extension)).native());
}

std::string check_file_or_append(std::string_view path) {
  std::string candidate(path);
  while (is_taken(candidate)) candidate = next_file_candidate(candidate);
  return utf8_lossy(candidate);
}

}  // namespace util
