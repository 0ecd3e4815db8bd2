#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "util/unique_fd.h"
#include "util/write_all.h"

namespace util {

namespace {

Error system_error(const std::string& step, const std::filesystem::path& path) {
  return error(step + " " + path.string() + ": " + std::strerror(errno));
}

// The new file until it has taken the old one's place; removed when anything fails before.
class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~PendingFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void committed() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

Status replace_file(const std::filesystem::path& path, std::string_view content) {
  // A name of its own for every writer, so that two processes saving at once cannot mix their
  // texts in one file; the last rename wins.
  std::string pattern = path.string() + ".XXXXXX";
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!fd) return system_error("Failed to create a file beside", path);
  PendingFile pending(pattern);

  if (!write_all(fd.get(), content)) return system_error("Failed to write", pending.path());
  if (::fsync(fd.get()) != 0) return system_error("Failed to flush", pending.path());
  if (!fd.close()) return system_error("Failed to close", pending.path());
  if (::rename(pending.path().c_str(), path.c_str()) != 0) {
    return system_error("Failed to replace", path);
  }
  pending.committed();

  // The rename itself lives in the directory; without this a power cut may bring the old name back.
  UniqueFd directory(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory) ::fsync(directory.get());
  return {};
}

}  // namespace util
