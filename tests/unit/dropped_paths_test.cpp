/*
 * Tests readable_files, which keeps from a list of paths, in their order, only those that are
 * regular files, directly or through a symlink, and that the current account may read.
 */
#include "shell/dropped_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

using shell::readable_files;
using testsupport::ScratchDir;

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

TEST(ReadableFiles, KeepsTheRegularFilesInTheirOrder) {
  ScratchDir dir;
  write(dir / "cv.pdf", "the cv");
  write(dir / "empty.txt", "");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir / "cv.pdf", dir / "link");
  std::filesystem::create_symlink(dir / "gone", dir / "dangling");
  // (name, whether it is kept)
  const std::vector<std::pair<std::string, bool>> cases = {
      {"cv.pdf", true},    {"folder", false}, {"pipe", false},     {"missing", false},
      {"empty.txt", true}, {"link", true},    {"dangling", false},
  };
  std::vector<std::string> paths, kept;
  for (const auto& [name, keep] : cases) {
    paths.push_back(dir / name);
    if (keep) kept.push_back(paths.back());
  }
  EXPECT_EQ(readable_files(paths), kept);
}

TEST(ReadableFiles, LeavesOutAFileThatMayNotBeRead) {
  ScratchDir dir;
  // The folder must be searchable by others, or 'open' would fail as well once the child has
  // dropped root.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  write(dir / "secret", "no");
  write(dir / "open", "yes");
  ASSERT_EQ(::chmod((dir / "secret").c_str(), 0), 0);
  const std::vector<std::string> paths = {dir / "secret", dir / "open"};
  // Root reads a file whatever its modes say: the check runs as an ordinary account in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // When running as root, the child sets the group ids before the user ids to 65534, because the
    // group can no longer be changed once the user is dropped. Exit code 2 separates a failed
    // switch from a wrong result.
    if (::getuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(2);
    }
    ::_exit(readable_files(paths) == std::vector<std::string>{paths[1]} ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become an ordinary account";
}

}  // namespace
