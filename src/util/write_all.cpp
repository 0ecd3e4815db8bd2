/*
 * Loops send or write until the span is empty, retrying on EINTR and failing on any other error.
 */
#include "util/write_all.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace util {

bool write_all(int fd, std::span<const std::byte> bytes, Descriptor kind) {
  while (!bytes.empty()) {
    const ssize_t written = kind == Descriptor::Socket
                                ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                : ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write drops only the bytes already sent: 3 of 10 written leaves 7 for the next
    // round.
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace util
