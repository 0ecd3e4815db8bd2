#include "util/attachment_name.h"

#include <cstddef>

#include "util/utf8.h"

namespace util {

namespace {

// The longest name common file systems take.
constexpr std::size_t longest_name = 255;
// An extension longer than this is not worth keeping when the name must be shortened.
constexpr std::size_t longest_kept_extension = 16;

bool is_space(char c) { return c == ' ' || c == '\t'; }

// What follows the last folder separator of either kind, with control characters made visible,
// without leading dots (hidden files) and surrounding spaces.
std::string plain_name(std::string_view text) {
  const auto separator = text.find_last_of("/\\");
  if (separator != std::string_view::npos) text.remove_prefix(separator + 1);
  std::string name = utf8_lossy(text);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '.' || is_space(name[start]))) ++start;
  std::size_t end = name.size();
  while (end > start && is_space(name[end - 1])) --end;
  return name.substr(start, end - start);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The last segment of the URL's path, decoded; empty when there is none.
std::string last_path_segment(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  url.remove_prefix(scheme_end + 3);
  const auto path = url.find('/');
  if (path == std::string_view::npos) return {};
  url.remove_prefix(path);
  return percent_decoded(url.substr(url.rfind('/') + 1));
}

// Cuts `text` to at most `size` bytes, before a character rather than inside one.
std::string cut(std::string_view text, std::size_t size) {
  if (text.size() <= size) return std::string(text);
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return std::string(text.substr(0, size));
}

std::string shortened(const std::string& name) {
  if (name.size() <= longest_name) return name;
  const auto dot = name.rfind('.');
  const std::size_t extension_size = dot == std::string::npos ? 0 : name.size() - dot;
  if (extension_size == 0 || extension_size > longest_kept_extension) {
    return cut(name, longest_name);
  }
  return cut(name, longest_name - extension_size) + name.substr(dot);
}

}  // namespace

std::string attachment_file_name(std::string_view suggested, std::string_view url) {
  for (const std::string& candidate : {plain_name(suggested), plain_name(last_path_segment(url))}) {
    if (!candidate.empty()) return shortened(candidate);
  }
  return "download";
}

}  // namespace util
