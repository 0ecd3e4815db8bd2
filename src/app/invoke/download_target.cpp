#include "app/invoke/download_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "util/unique_file.h"
#include "util/utf8.h"
#include "util/write_all.h"

namespace app {

namespace {

namespace fs = std::filesystem;

util::Error system_error() { return util::error(std::generic_category().message(errno)); }

std::string part_name(const std::string& name) { return name + ".part"; }

bool entry_exists(int folder, const std::string& name) {
  struct stat status;
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Opens the Downloads folder (which may itself be a link) and walks down the subfolders without
// following links, so that a link inside the folder cannot lead the file elsewhere.
util::Result<util::UniqueFd> open_parent(const OutputPath& path) {
  util::UniqueFd folder(::open(path.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return system_error();
  for (const fs::path& part : path.relative.parent_path()) {
    util::UniqueFd below(
        ::openat(folder.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!below) return system_error();
    folder = std::move(below);
  }
  return folder;
}

struct Reservation {
  std::string name;
  util::UniqueFd part;
};

// The first free name after a taken path.
std::string free_after(const fs::path& taken) {
  return util::check_file_or_append(util::next_file_candidate(taken.native()));
}

// The first name from `candidate` on whose part file this call creates and whose final name is
// free. The exclusive creation is what settles a race between two downloads; the check of the final
// name catches entries that check_file_or_append passes over, such as dangling links.
util::Result<Reservation> reserve(int folder, fs::path candidate) {
  for (;; candidate = free_after(candidate)) {
    const std::string name = candidate.filename();
    util::UniqueFd part(
        ::openat(folder, part_name(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!part) {
      if (errno == EEXIST) continue;
      return system_error();
    }
    if (!entry_exists(folder, name)) return Reservation{name, std::move(part)};
    ::unlinkat(folder, part_name(name).c_str(), 0);
  }
}

// Renames without ever replacing `to`; fails with EEXIST when it is taken.
bool move_without_replacing(int folder, const std::string& from, const std::string& to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Some file systems (NFS among them) cannot rename this way; a hard link is just as exclusive.
  if (errno != EINVAL) return false;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
  ::unlinkat(folder, from.c_str(), 0);
  return true;
}

}  // namespace

util::Result<OutputPath> output_path(const fs::path& folder, const std::string& filename) {
  const auto invalid = util::error("Invalid output path");
  if (filename.find('\0') != std::string::npos) return invalid;
  const fs::path relative(filename);
  if (relative.empty() || relative.is_absolute() || !relative.has_filename()) return invalid;
  for (const fs::path& part : relative) {
    if (part == "..") return invalid;
  }
  const fs::path leaf = relative.filename();
  if (leaf == ".") return invalid;
  if (!util::is_valid_utf8((folder / relative).native())) return invalid;
  return OutputPath{folder, relative};
}

util::Result<DownloadTarget> DownloadTarget::create(const OutputPath& path) {
  auto folder = open_parent(path);
  if (!folder) return util::error(folder.error());
  const fs::path wanted = path.folder / path.relative;
  auto reserved = reserve(folder->get(), util::check_file_or_append(wanted.native()));
  if (!reserved) return util::error(reserved.error());
  return DownloadTarget(std::move(*folder), wanted.parent_path(), std::move(reserved->name),
                        std::move(reserved->part));
}

DownloadTarget::DownloadTarget(util::UniqueFd folder, fs::path folder_path, std::string name,
                               util::UniqueFd file)
    : folder_(std::move(folder)),
      folder_path_(std::move(folder_path)),
      name_(std::move(name)),
      file_(std::move(file)) {}

DownloadTarget::~DownloadTarget() {
  if (folder_ && !published_) ::unlinkat(folder_.get(), part_name(name_).c_str(), 0);
}

util::Status DownloadTarget::write(std::span<const std::byte> bytes) {
  if (!util::write_all(file_.get(), bytes)) return system_error();
  return {};
}

util::Result<fs::path> DownloadTarget::publish() {
  // Some file systems report write errors only when the file is closed.
  if (!file_.close()) return system_error();
  while (!move_without_replacing(folder_.get(), part_name(name_), name_)) {
    if (errno != EEXIST) return system_error();
    // Taken from outside the program meanwhile: reserve the next name and carry the bytes over to
    // its part file, so that no download of ours is given the same name.
    auto next = reserve(folder_.get(), free_after(folder_path_ / name_));
    if (!next) return util::error(next.error());
    if (::renameat(folder_.get(), part_name(name_).c_str(), folder_.get(),
                   part_name(next->name).c_str()) != 0) {
      const auto failure = system_error();
      ::unlinkat(folder_.get(), part_name(next->name).c_str(), 0);
      return failure;
    }
    name_ = std::move(next->name);
  }
  published_ = true;
  return folder_path_ / name_;
}

}  // namespace app
