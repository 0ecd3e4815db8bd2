// Writers killed at random moments, a hundred times each: the window-state file is always the old
// or the new document, and a download never leaves a partial file under its final name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/invoke/download_target.h"
#include "scratch_dir.h"
#include "shell/window_state_file.h"

namespace {

namespace fs = std::filesystem;
constexpr int rounds = 100;

// Runs `write` over and over in a child process and kills it after a random moment.
template <class Write>
void kill_while_writing(std::mt19937& random, Write write) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0;; ++i) write(i);
  }
  std::this_thread::sleep_for(
      std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

shell::WindowStates states_with(std::int32_t x) {
  shell::WindowState state;
  state.width = 1200;
  state.height = 780;
  state.x = x;
  return {{"selo", state}, {"selo-1", state}};
}

TEST(KillDuringWrites, the_window_state_file_is_always_the_old_or_the_new_document) {
  const testsupport::ScratchDir dir;
  const auto old_states = states_with(1);
  const auto new_states = states_with(2);
  ASSERT_TRUE(shell::write_window_state_file(dir.path(), old_states));
  std::mt19937 random(20261212);
  for (int round = 0; round < rounds; ++round) {
    kill_while_writing(random, [&](int i) {
      (void)shell::write_window_state_file(dir.path(), i % 2 == 0 ? new_states : old_states);
    });
    const auto states = shell::read_window_state_file(dir.path()).value();
    ASSERT_TRUE(states == old_states || states == new_states) << "round " << round;
  }
}

TEST(KillDuringWrites, downloads_never_leave_a_partial_file_under_a_final_name) {
  const testsupport::ScratchDir dir;
  const std::vector<std::byte> chunk(64 * 1024, std::byte{'x'});
  constexpr int chunks = 16;
  std::mt19937 random(20261213);
  for (int round = 0; round < rounds; ++round) {
    kill_while_writing(random, [&](int) {
      auto path = app::output_path(dir.path(), "report.pdf");
      if (!path) ::_exit(1);
      auto target = app::DownloadTarget::create(path.value());
      if (!target) ::_exit(1);
      for (int i = 0; i < chunks; ++i) (void)target.value().write(chunk);
      (void)target.value().publish();
    });
  }
  int finished = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".part") continue;
    EXPECT_EQ(fs::file_size(entry.path()), chunk.size() * chunks) << entry.path();
    ++finished;
  }
  // Children that ran long enough finished some downloads; the rest left only part files.
  EXPECT_GT(finished, 0);
}

}  // namespace
