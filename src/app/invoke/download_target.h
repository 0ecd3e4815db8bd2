#pragma once
// The file a download writes in the Downloads folder. Its final name is reserved by creating
// "<name>.part" exclusively beside it, the bytes go into that part file, and only the complete file
// is moved to the final name, never over an existing entry. A failed download removes its part
// file; a killed one leaves only the part file. Names are chosen with check_file_or_append, so two
// downloads, or a download and an existing file, never share a name.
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

class DownloadTarget {
 public:
  // Reserves the first free name from `path` on and opens its part file. Subfolders must exist
  // and be real folders, not links. Errors are the file system's texts.
  static util::Result<DownloadTarget> create(const OutputPath& path);

  DownloadTarget(DownloadTarget&&) noexcept = default;
  DownloadTarget& operator=(DownloadTarget&&) = delete;
  ~DownloadTarget();

  util::Status write(std::span<const std::byte> bytes);
  // Closes the file and moves it to its reserved name, or to the next free one if something
  // outside the program took that name meanwhile. Gives the final path.
  util::Result<std::filesystem::path> publish();

 private:
  DownloadTarget(util::UniqueFd folder, std::filesystem::path folder_path, std::string name,
                 util::UniqueFd file);

  // The folder that holds the file; every name below is resolved against it.
  util::UniqueFd folder_;
  std::filesystem::path folder_path_;
  std::string name_;
  util::UniqueFd file_;
  bool published_ = false;
};

}  // namespace app
