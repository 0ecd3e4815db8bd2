#pragma once
// Writing every byte to a file descriptor, through short writes and interruptions.
#include <cstddef>
#include <span>
#include <string_view>

namespace util {

// How the bytes go out: a socket whose peer has gone away reports EPIPE instead of raising SIGPIPE.
enum class Descriptor { File, Socket };

// False with errno set when a write fails.
bool write_all(int fd, std::span<const std::byte> bytes, Descriptor kind = Descriptor::File);

inline bool write_all(int fd, std::string_view text, Descriptor kind = Descriptor::File) {
  return write_all(fd, std::as_bytes(std::span(text.data(), text.size())), kind);
}

}  // namespace util
