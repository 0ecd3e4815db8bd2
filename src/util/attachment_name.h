#pragma once
// The file name under which a download that a web page started is saved: what the server or the
// address proposes is untrusted, so it is cut down to one plain file name.
#include <string>
#include <string_view>

namespace util {

// One file name, never empty, never "." or "..", never hidden, without folder separators or
// control characters, valid UTF-8 and at most 255 bytes (shortened before its extension): the
// suggested name when something of it is left, else the last segment of the URL's path, else
// "download".
std::string attachment_file_name(std::string_view suggested, std::string_view url);

}  // namespace util
