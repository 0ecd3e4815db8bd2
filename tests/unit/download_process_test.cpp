// Downloads in a child process: one that is killed midway, and folders that are read-only or full,
// made real with a private tmpfs mount in a user namespace of the child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/invoke/commands.h"
#include "fakes.h"
#include "local_http_server.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::http_head;
using testsupport::HttpConnection;
using namespace std::chrono_literals;

// Page calls as FakeWindow records them: the script body, a space, then the JSON arguments.
const std::string start = R"(window.__selo.toasts.show(message) {"message":"Start downloading~"})";
const std::string failure =
    R"(window.__selo.toasts.show(message) {"message":"Download failed, please check your network connection~"})";
// 1 MiB, far more than the 64k tmpfs can hold.
constexpr std::size_t big = 1 << 20;

std::set<std::string> listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

using testsupport::content;

// A forked child that runs `body` and reports its text back; the child ends with _exit, so the
// parent's test state is never torn down twice.
struct Child {
  pid_t pid = -1;
  int report = -1;

  static Child run(const std::function<std::string()>& body) {
    int pipe_fds[2];
    // O_CLOEXEC keeps the pipe from leaking into any program a child might exec.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      ::close(pipe_fds[0]);
      const std::string text = body();
      // A short write counts as failure, so exit status 0 means the whole report reached the
      // parent.
      const bool written =
          ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    // The parent closes its write end, so reading reaches end of file once the child's end closes,
    // whether the child exits or is killed.
    return {pid, pipe_fds[0]};
  }

  // The report and the exit status.
  std::pair<std::string, int> finish() {
    std::string text;
    char buffer[4096];
    // Reads until end of file, then reaps the child. A child ended by a signal reports -1 as its
    // status.
    for (ssize_t got; (got = ::read(report, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
  }
};

// The application of a child process; never destroyed, as the child ends with _exit.
fakes::FakeApp& child_app(const fs::path& downloads) {
  // Only children call this, so each forked child builds its own app with the downloads folder it
  // was given.
  static fakes::FakeApp app;
  app.downloads = downloads;
  app.add_window("selo");
  return app;
}

TEST(DownloadProcess, AKilledDownloadLeavesNothingUnderTheFinalName) {
  const testsupport::ScratchDir dir;
  testsupport::LocalHttpServer server;
  auto gate = server.gate();
  // Sends a quarter of the promised body, then holds the connection open on the gate.
  server.on("/big", [gate](HttpConnection& c) {
    c.send(http_head(200, big) + std::string(big / 4, 'x'));
    gate->wait();
  });
  const std::string url = server.url("/big");
  Child child = Child::run([&] {
    (void)app::download_file(child_app(dir.path()), {url, "report.pdf", "en"});
    return std::string();
  });

  bool written = false;
  // Polls for up to 3000 × 10 ms = 30 s until the part file holds exactly big / 4 bytes, then
  // kills the child mid-transfer.
  for (int i = 0; i < 3000 && !written; ++i) {
    std::error_code ignored;
    written = fs::file_size(dir / "report.pdf.part", ignored) == big / 4;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(child.pid, SIGKILL);
  child.finish();
  ASSERT_TRUE(written) << "the download never got under way";
  // Only the part file may exist; the final name must never appear.
  EXPECT_EQ(listing(dir.path()), std::set<std::string>{"report.pdf.part"});
}

struct Outcome {
  std::string fetch_error, save_error;
  std::vector<std::string> toasts;
  std::set<std::string> listing;
  std::string kept;
};

// Mounts a tmpfs of `size` on `dir` in a private namespace of the calling (single-threaded) child,
// with keep.txt in it, read-only when asked.
std::optional<std::string> private_folder(const fs::path& dir, const std::string& size,
                                          bool read_only) {
  const auto uid = ::getuid(), gid = ::getgid();
  auto write_file = [](const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return !out.fail();
  };
  const std::string options = "size=" + size + ",mode=0755";
  // Makes the caller root in a new user namespace, with setgroups denied before gid_map is
  // written. It then makes every mount private, so the tmpfs stays invisible outside the child.
  // CLONE_NEWUSER fails in a multithreaded process, hence the single-threaded requirement.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write_file("/proc/self/setgroups", "deny") ||
      !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("no private mount: ") + std::strerror(errno);
  }
  // keep.txt is written before any read-only remount, so there is a file the failing downloads
  // must leave intact.
  std::ofstream(dir / "keep.txt") << "keep";
  if (read_only && ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return std::string("no read-only remount: ") + std::strerror(errno);
  }
  return std::nullopt;
}

class FolderFault : public testing::Test {
 protected:
  FolderFault() {
    // The whole 1 MiB body is sent at once.
    server.on("/big",
              [](HttpConnection& c) { c.send(http_head(200, big) + std::string(big, 'x')); });
  }

  // Both commands, in a child whose Downloads folder is a fresh tmpfs.
  // Nothing when the system allows no private mount; `unavailable` then says why.
  std::optional<Outcome> run(const std::string& size, bool read_only) {
    const std::string url = server.url("/big");
    // The report is JSON. Either "unavailable" is set alone, or both command errors, the page
    // calls, the listing and the contents of keep.txt are set.
    Child child = Child::run([&] {
      nlohmann::json report;
      if (auto problem = private_folder(dir.path(), size, read_only)) {
        report["unavailable"] = *problem;
        return report.dump();
      }
      auto& app = child_app(dir.path());
      report["fetch"] = app::download_file(app, {url, "report.pdf", "en"}).error();
      report["save"] =
          app::download_file_by_binary(app, {"bytes.bin", std::vector<std::uint8_t>(big), "en"})
              .error();
      report["toasts"] =
          std::static_pointer_cast<fakes::FakeWindow>(app.window("selo"))->page_calls;
      report["listing"] = listing(dir.path());
      report["kept"] = content(dir / "keep.txt");
      return report.dump();
    });
    const auto [text, status] = child.finish();
    EXPECT_EQ(status, 0);
    const auto report = nlohmann::json::parse(text);
    // When the system allows no private mount, the outcome is empty and the reason is kept for
    // GTEST_SKIP.
    if (report.contains("unavailable")) {
      unavailable = report["unavailable"];
      return std::nullopt;
    }
    return Outcome{report["fetch"], report["save"], report["toasts"], report["listing"],
                   report["kept"]};
  }

  std::string unavailable;
  testsupport::ScratchDir dir;
  testsupport::LocalHttpServer server;
};

TEST_F(FolderFault, AReadOnlyFolderRefusesTheFileAndLosesNothing) {
  const auto outcome = run("1m", true);
  if (!outcome) GTEST_SKIP() << unavailable;
  // The fetch fails on creating the file, while the save of bytes reports only the system error.
  EXPECT_EQ(outcome->fetch_error, "Failed to create file: Read-only file system");
  EXPECT_EQ(outcome->save_error, "Read-only file system");
  // Each command shows a start toast and then a failure toast.
  EXPECT_EQ(outcome->toasts, (std::vector<std::string>{start, failure, start, failure}));
  EXPECT_EQ(outcome->listing, std::set<std::string>{"keep.txt"});
  EXPECT_EQ(outcome->kept, "keep");
}

TEST_F(FolderFault, AFullFolderFailsTheWriteAndKeepsNoPart) {
  const auto outcome = run("64k", false);
  if (!outcome) GTEST_SKIP() << unavailable;
  // 1 MiB cannot fit in 64k, so the write fails partway. Nothing, not even a part file, is left
  // behind.
  EXPECT_EQ(outcome->fetch_error, "Failed to write chunk: No space left on device");
  EXPECT_EQ(outcome->save_error, "No space left on device");
  EXPECT_EQ(outcome->toasts, (std::vector<std::string>{start, failure, start, failure}));
  EXPECT_EQ(outcome->listing, std::set<std::string>{"keep.txt"});
  EXPECT_EQ(outcome->kept, "keep");
}

}  // namespace
