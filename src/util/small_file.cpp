#include "util/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/unique_fd.h"

namespace util {

namespace {

Error failed(const std::filesystem::path& path, const std::string& reason) {
  return error(path.string() + ": " + reason);
}

}  // namespace

Result<std::optional<std::string>> read_small_file(const std::filesystem::path& path,
                                                   std::size_t max_bytes) {
  // Looked at before it is opened: opening some devices does something by itself.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(path, std::strerror(errno));
  }
  if (!S_ISREG(status.st_mode)) return failed(path, "not a regular file");
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failed(path, std::strerror(errno));
  }
  // Checked again on what was opened, since the path may have changed in between.
  if (::fstat(file.get(), &status) != 0) return failed(path, std::strerror(errno));
  if (!S_ISREG(status.st_mode)) return failed(path, "not a regular file");
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  if (static_cast<std::size_t>(status.st_size) > max_bytes) return failed(path, too_large);
  // One byte more than allowed tells a file that grew since from one that is exactly full.
  std::string text(max_bytes + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = ::read(file.get(), text.data() + length, text.size() - length);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(path, std::strerror(errno));
    }
    length += static_cast<std::size_t>(got);
  }
  if (length > max_bytes) return failed(path, too_large);
  text.resize(length);
  return std::optional<std::string>(std::move(text));
}

}  // namespace util
