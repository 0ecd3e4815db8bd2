#include "app/invoke/download_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "util/unique_file.h"
#include "util/utf8.h"
#include "util/write_all.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view part_suffix = ".part";
// The file another writer fills inside its part folder; short, so that the writer's own
// temporary names beside it stay far from any length limit.
constexpr const char* writer_file = "file";

enum class PartKind { File, WriterFolder };

util::Error system_error() { return util::error(std::generic_category().message(errno)); }

// The longest file name the folder's file system takes.
std::size_t name_max(int folder) {
  const long max = ::fpathconf(folder, _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

std::uint32_t fnv1a(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

bool entry_exists(int folder, const std::string& name) {
  struct stat status;
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

struct CloseDir {
  void operator()(DIR* listing) const { ::closedir(listing); }
};

// Removes the files in a part folder that another writer used.
void remove_entries(int folder) {
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  const std::unique_ptr<DIR, CloseDir> listing(::fdopendir(copy));
  if (!listing) {
    ::close(copy);
    return;
  }
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") ::unlinkat(folder, entry->d_name, 0);
  }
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
  // The part file, or the part folder.
  util::UniqueFd part;
};

// The first free name after a taken path.
std::string free_after(const fs::path& taken) {
  return util::check_file_or_append(util::next_file_candidate(taken.native()));
}

util::UniqueFd create_part(int folder, const std::string& part, PartKind kind) {
  if (kind == PartKind::File) {
    return util::UniqueFd(
        ::openat(folder, part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  }
  if (::mkdirat(folder, part.c_str(), 0700) != 0) return {};
  util::UniqueFd opened(
      ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened) {
    const int failure = errno;
    ::unlinkat(folder, part.c_str(), AT_REMOVEDIR);
    errno = failure;
  }
  return opened;
}

// The first name from `candidate` on whose part entry this call creates and whose final name is
// free. The exclusive creation is what settles a race between two downloads; the check of the final
// name catches entries that check_file_or_append passes over, such as dangling links.
util::Result<Reservation> reserve(int folder, fs::path candidate, PartKind kind) {
  const std::size_t max = name_max(folder);
  for (;; candidate = free_after(candidate)) {
    const std::string name = candidate.filename();
    if (name.size() > max) {
      errno = ENAMETOOLONG;
      return system_error();
    }
    const std::string part = part_name(name, max);
    util::UniqueFd created = create_part(folder, part, kind);
    if (!created) {
      if (errno == EEXIST) continue;
      return system_error();
    }
    if (!entry_exists(folder, name)) return Reservation{name, std::move(created)};
    ::unlinkat(folder, part.c_str(), kind == PartKind::File ? 0 : AT_REMOVEDIR);
  }
}

// Renames without ever replacing `to`; fails with EEXIST when it is taken.
bool move_without_replacing(int from_folder, const std::string& from, int to_folder,
                            const std::string& to) {
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // Some file systems (NFS among them) cannot rename this way; a hard link is just as exclusive.
  if (errno != EINVAL) return false;
  if (::linkat(from_folder, from.c_str(), to_folder, to.c_str(), 0) != 0) return false;
  ::unlinkat(from_folder, from.c_str(), 0);
  return true;
}

}  // namespace

std::string part_name(const std::string& name, std::size_t name_max) {
  if (name.size() + part_suffix.size() <= name_max) return name + std::string(part_suffix);
  // "~" and eight hex digits of the whole name keep long names that begin alike apart.
  char hash[10];
  std::snprintf(hash, sizeof hash, "~%08x", static_cast<unsigned>(fnv1a(name)));
  const std::size_t room = name_max - part_suffix.size() - (sizeof hash - 1);
  std::size_t keep = name_max > part_suffix.size() + sizeof hash ? room : 0;
  // Cut before a character, not inside one.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + hash + std::string(part_suffix);
}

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
  auto reserved =
      reserve(folder->get(), util::check_file_or_append(wanted.native()), PartKind::File);
  if (!reserved) return util::error(reserved.error());
  DownloadTarget target(std::move(*folder), wanted.parent_path(), std::move(reserved->name));
  target.file_ = std::move(reserved->part);
  return target;
}

util::Result<DownloadTarget> DownloadTarget::create_for_writer(const OutputPath& path) {
  auto folder = open_parent(path);
  if (!folder) return util::error(folder.error());
  const fs::path wanted = path.folder / path.relative;
  auto reserved =
      reserve(folder->get(), util::check_file_or_append(wanted.native()), PartKind::WriterFolder);
  if (!reserved) return util::error(reserved.error());
  DownloadTarget target(std::move(*folder), wanted.parent_path(), std::move(reserved->name));
  target.part_folder_ = std::move(reserved->part);
  target.writer_path_ =
      target.folder_path_ / part_name(target.name_, name_max(target.folder_.get())) / writer_file;
  return target;
}

DownloadTarget::DownloadTarget(util::UniqueFd folder, fs::path folder_path, std::string name)
    : folder_(std::move(folder)), folder_path_(std::move(folder_path)), name_(std::move(name)) {}

DownloadTarget::~DownloadTarget() {
  if (!folder_ || published_) return;
  const std::string part = part_name(name_, name_max(folder_.get()));
  if (part_folder_) {
    remove_entries(part_folder_.get());
    ::unlinkat(folder_.get(), part.c_str(), AT_REMOVEDIR);
  } else {
    ::unlinkat(folder_.get(), part.c_str(), 0);
  }
}

util::Status DownloadTarget::write(std::span<const std::byte> bytes) {
  if (!util::write_all(file_.get(), bytes)) return system_error();
  return {};
}

util::Result<fs::path> DownloadTarget::publish() {
  // Some file systems report write errors only when the file is closed.
  if (file_ && !file_.close()) return system_error();
  const std::size_t max = name_max(folder_.get());
  int from_folder = part_folder_ ? part_folder_.get() : folder_.get();
  std::string from = part_folder_ ? writer_file : part_name(name_, max);
  while (!move_without_replacing(from_folder, from, folder_.get(), name_)) {
    if (errno != EEXIST) return system_error();
    // Taken from outside the program meanwhile: reserve the next name and carry the bytes over to
    // its part file, so that no download of ours is given the same name.
    auto next = reserve(folder_.get(), free_after(folder_path_ / name_), PartKind::File);
    if (!next) return util::error(next.error());
    const std::string next_part = part_name(next->name, max);
    if (::renameat(from_folder, from.c_str(), folder_.get(), next_part.c_str()) != 0) {
      const auto failure = system_error();
      ::unlinkat(folder_.get(), next_part.c_str(), 0);
      return failure;
    }
    if (part_folder_) {
      remove_entries(part_folder_.get());
      ::unlinkat(folder_.get(), part_name(name_, max).c_str(), AT_REMOVEDIR);
      part_folder_ = util::UniqueFd();
    }
    name_ = std::move(next->name);
    from_folder = folder_.get();
    from = next_part;
  }
  if (part_folder_) {
    remove_entries(part_folder_.get());
    ::unlinkat(folder_.get(), part_name(name_, max).c_str(), AT_REMOVEDIR);
  }
  published_ = true;
  return folder_path_ / name_;
}

}  // namespace app
