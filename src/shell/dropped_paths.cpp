#include "shell/dropped_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {

namespace {

bool regular(const struct stat& status) { return S_ISREG(status.st_mode); }

bool readable_file(const std::string& path) {
  struct stat status {};
  // Nothing but a regular file is opened: opening a device may already do something.
  if (::stat(path.c_str(), &status) != 0 || !regular(status)) return false;
  // Without blocking: should the path have become a pipe since, opening it does not wait for a
  // writer.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file < 0) return false;
  const bool still_regular = ::fstat(file, &status) == 0 && regular(status);
  ::close(file);
  return still_regular;
}

}  // namespace

std::vector<std::string> readable_files(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  for (const std::string& path : paths) {
    if (readable_file(path)) files.push_back(path);
  }
  return files;
}

}  // namespace shell
