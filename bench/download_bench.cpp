// Measures the download commands against `curl -o` on the same local file in the same run:
//   download_bench [--rounds N]
// Prints times, throughputs and ratios; the caller judges them. Each measure also goes out as one
// JSON line ({"measure", "unit", "ours": [...], "bare": [...]}) for the table of bench/run. Each
// download runs in a child process of its own (`download_bench fetch URL FOLDER`), so that its peak
// memory can be read.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/invoke/commands.h"
#include "fakes.h"
#include "local_http_server.h"
#include "scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t mib = 1024 * 1024;

struct Run {
  double seconds;
  long peak_rss_kib;
  bool ok;
};

// Runs the program to its end; wall time and the child's own peak resident size.
Run run_process(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const auto began = Clock::now();
  pid_t pid;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
    return {0, 0, false};
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> took = Clock::now() - began;
  return {took.count(), usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// One line of the form bench/run reads.
void print_row(const char* measure, const char* unit, const std::vector<double>& ours,
               const std::vector<double>& bare) {
  std::printf("{\"measure\": \"%s\", \"unit\": \"%s\", \"ours\": [", measure, unit);
  for (std::size_t i = 0; i < ours.size(); ++i) std::printf("%s%.6g", i ? ", " : "", ours[i]);
  std::printf("], \"bare\": [");
  for (std::size_t i = 0; i < bare.size(); ++i) std::printf("%s%.6g", i ? ", " : "", bare[i]);
  std::printf("]}\n");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A file of `size` bytes that takes no disk space; reading it costs no disk either, so the
// writer's side is what is measured.
void make_sparse(const fs::path& path, std::uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    std::perror("sparse file");
    std::exit(1);
  }
  ::close(fd);
}

void serve_file(testsupport::LocalHttpServer& server, const std::string& route, fs::path file) {
  server.on(route, [file](testsupport::HttpConnection& c) {
    c.send(testsupport::http_head(200, fs::file_size(file)));
    c.send_file(file);
  });
}

int fetch(const std::string& url, const fs::path& folder) {
  fakes::FakeApp app;
  app.downloads = folder;
  app.add_window("selo");
  const auto status = app::download_file(app, {url, "download.bin", "en"});
  if (!status) std::fprintf(stderr, "download failed: %s\n", status.error().c_str());
  return status ? 0 : 1;
}

void remove_contents(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

// Our download and `curl -o` in turns, so that neither always finds a warmer system.
void compare_with_curl(const std::string& self, const std::string& url, const fs::path& folder,
                       int rounds) {
  std::vector<double> ours, curls;
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool ours_now = (turn == 0) == (round % 2 == 0);
      const Run run = ours_now
                          ? run_process({self, "fetch", url, folder.string()})
                          : run_process({"curl", "-s", "-o", (folder / "curl.bin").string(), url});
      if (!run.ok) {
        std::fprintf(stderr, "%s failed\n", ours_now ? "download_file" : "curl -o");
        std::exit(1);
      }
      (ours_now ? ours : curls).push_back(run.seconds);
      remove_contents(folder);
    }
  }
  const double gib = 1024.0 * mib;
  std::printf("1 GiB local file, median of %d:\n", rounds);
  std::printf("  download_file  %.3f s  %.0f MiB/s\n", median(ours), gib / mib / median(ours));
  std::printf("  curl -o        %.3f s  %.0f MiB/s\n", median(curls), gib / mib / median(curls));
  std::printf("  time ratio download_file / curl -o: %.3f\n", median(ours) / median(curls));
  print_row("1 GiB local download (bare: curl -o)", "s", ours, curls);
}

void compare_peak_memory(const std::string& self, const std::string& small_url,
                         const std::string& large_url, const fs::path& folder) {
  const Run small = run_process({self, "fetch", small_url, folder.string()});
  remove_contents(folder);
  const Run large = run_process({self, "fetch", large_url, folder.string()});
  remove_contents(folder);
  std::printf("peak RSS of a download process:\n");
  std::printf("  100 MiB file  %ld KiB\n", small.peak_rss_kib);
  std::printf("  1 GiB file    %ld KiB\n", large.peak_rss_kib);
  std::printf("  ratio 1 GiB / 100 MiB: %.3f\n",
              static_cast<double>(large.peak_rss_kib) / static_cast<double>(small.peak_rss_kib));
  print_row("peak RSS of a 1 GiB download (bare: of a 100 MiB one)", "KiB",
            {static_cast<double>(large.peak_rss_kib)}, {static_cast<double>(small.peak_rss_kib)});
}

// Saving bytes the page sent, against writing the same bytes once to a new file. Both own their
// bytes and release them, as the command does. The page's side (the bytes crossing the bridge) is
// not part of this.
void compare_binary_with_plain_write(const fs::path& folder, int rounds) {
  const std::vector<std::uint8_t> bytes(64 * mib, 0x5A);
  fakes::FakeApp app;
  app.downloads = folder;
  app.add_window("selo");
  std::vector<double> ours, plain;
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::uint8_t> copy = bytes;
    auto began = Clock::now();
    if (!app::download_file_by_binary(app, {"bytes.bin", std::move(copy), "en"})) std::exit(1);
    ours.push_back(std::chrono::duration<double>(Clock::now() - began).count());
    remove_contents(folder);

    copy = bytes;
    began = Clock::now();
    const int fd =
        ::open((folder / "plain.bin").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, copy.data(), copy.size()) != static_cast<ssize_t>(copy.size())) {
      std::exit(1);
    }
    ::close(fd);
    std::vector<std::uint8_t>().swap(copy);
    plain.push_back(std::chrono::duration<double>(Clock::now() - began).count());
    remove_contents(folder);
  }
  std::printf("64 MiB from the page, median of %d:\n", rounds);
  std::printf("  download_file_by_binary  %.4f s\n", median(ours));
  std::printf("  open + write + close     %.4f s\n", median(plain));
  std::printf("  time ratio: %.3f\n", median(ours) / median(plain));
  print_row("64 MiB already parsed, saved (bare: open + write + close)", "s", ours, plain);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "fetch") == 0) return fetch(argv[2], argv[3]);
  int rounds = 5;
  if (argc == 3 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[2]));
#if defined(__SANITIZE_ADDRESS__)
  std::printf("note: built with sanitizers; these numbers say little\n");
#endif

  const testsupport::ScratchDir served, folder;
  make_sparse(served / "1g.bin", 1024 * mib);
  make_sparse(served / "100m.bin", 100 * mib);
  testsupport::LocalHttpServer server;
  serve_file(server, "/1g.bin", served / "1g.bin");
  serve_file(server, "/100m.bin", served / "100m.bin");
  const std::string self = fs::canonical("/proc/self/exe").string();

  compare_with_curl(self, server.url("/1g.bin"), folder.path(), rounds);
  compare_peak_memory(self, server.url("/100m.bin"), server.url("/1g.bin"), folder.path());
  compare_binary_with_plain_write(folder.path(), rounds);
  return 0;
}
