#pragma once
// The file a download writes in the Downloads folder. Its final name is reserved by creating a
// part entry ("<name>.part", shortened for names near the file system's limit) exclusively beside
// it, the bytes go into that part entry, and only the complete file is moved to the final name,
// never over an existing entry. A failed download removes its part entry; a killed one leaves only
// the part entry. Names are chosen with check_file_or_append, so two downloads, or a download and
// an existing file, never share a name.
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "util/result.h"
#include "util/unique_fd.h"

namespace app {

// A file name below the Downloads folder that cannot reach outside it.
struct OutputPath {
  std::filesystem::path folder;
  // Relative, without "..", ending in a file name; may pass through subfolders.
  std::filesystem::path relative;
};

// Refuses with "Invalid output path" what could write elsewhere or is not a file name: absolute
// names, ".." components, NUL bytes, names ending in a folder, and paths that are not UTF-8.
util::Result<OutputPath> output_path(const std::filesystem::path& folder,
                                     const std::string& filename);

// The temporary name beside `name` that holds a download's bytes until it is complete: the name
// with ".part", or, when that would pass `name_max` bytes, a shortened name with a hash of the
// whole one, so that every name the file system accepts can be downloaded.
std::string part_name(const std::string& name, std::size_t name_max);

class DownloadTarget {
 public:
  // Reserves the first free name from `path` on with a part file that write() fills. Subfolders
  // must exist and be real folders, not links. Errors are the file system's texts.
  static util::Result<DownloadTarget> create(const OutputPath& path);
  // Reserves the first free name from `path` on with a private part folder, for bytes that another
  // writer (the web view) puts into writer_path(). That file does not exist yet; the writer may
  // create and remove files of its own beside it, and never reaches anything else in the folder.
  static util::Result<DownloadTarget> create_for_writer(const OutputPath& path);

  DownloadTarget(DownloadTarget&&) noexcept = default;
  DownloadTarget& operator=(DownloadTarget&&) = delete;
  ~DownloadTarget();

  // For targets made by create().
  util::Status write(std::span<const std::byte> bytes);
  // For targets made by create_for_writer().
  const std::filesystem::path& writer_path() const { return writer_path_; }
  // Closes the file and moves it to its reserved name, or to the next free one if something
  // outside the program took that name meanwhile. Gives the final path.
  util::Result<std::filesystem::path> publish();

 private:
  DownloadTarget(util::UniqueFd folder, std::filesystem::path folder_path, std::string name);

  // The folder that holds the file; every name below is resolved against it.
  util::UniqueFd folder_;
  std::filesystem::path folder_path_;
  std::string name_;
  // The part file being written, or the part folder handed to another writer.
  util::UniqueFd file_;
  util::UniqueFd part_folder_;
  std::filesystem::path writer_path_;
  bool published_ = false;
};

}  // namespace app
