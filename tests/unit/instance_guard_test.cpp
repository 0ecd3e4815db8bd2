#include "shell/instance_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "shell/handover_message.h"
#include "util/unique_fd.h"

namespace {

using shell::GuardLimits;
using shell::GuardOutcome;
using shell::Handover;
using shell::InstanceGuard;

constexpr uid_t kNobody = 65534;

const Handover kFirstLaunch{.args = {"/usr/bin/harlune"}, .cwd = "/home/ana"};
const Handover kLaterLaunch{.args = {"/usr/bin/harlune", "--open", "job offers.pdf"},
                            .cwd = "/home/ana/Bewerbungen 2024"};

// Hand-overs received by a running instance, in order.
class Received {
 public:
  InstanceGuard::Callback callback() {
    return [this](Handover launch) {
      std::lock_guard lock(mutex_);
      handovers_.push_back(std::move(launch));
      arrived_.notify_all();
    };
  }

  // The next hand-over; nothing when none comes within a time far beyond any normal delivery.
  std::optional<Handover> next() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return !handovers_.empty(); })) {
      return std::nullopt;
    }
    Handover first = std::move(handovers_.front());
    handovers_.pop_front();
    return first;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Handover> handovers_;
};

sockaddr_un address_of(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

util::UniqueFd connect_to(const std::filesystem::path& path) {
  util::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = address_of(path);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "connect: " << std::strerror(errno);
  }
  return socket;
}

bool send_text(int socket, std::string_view text) {
  return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(text.size());
}

// A socket file like the one a killed instance leaves behind: bound, then closed.
void leave_stale_socket(const std::filesystem::path& path) {
  util::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  const sockaddr_un address = address_of(path);
  ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(socket.get(), 1), 0);
}

// ---------------------------------------------------------------------------------------------
// The path and the message.

TEST(InstanceGuardMessage, the_socket_path_is_made_from_the_identifier) {
  EXPECT_EQ(shell::instance_socket_path("com.selo.qv58013"), "/tmp/com_selo_qv58013_si.sock");
  EXPECT_EQ(shell::instance_socket_path("org.my-app.x-1"), "/tmp/org_my_app_x_1_si.sock");
}

TEST(InstanceGuardMessage, is_the_directory_two_zero_bytes_and_the_arguments_joined_by_zeros) {
  using namespace std::string_literals;
  EXPECT_EQ(shell::encode_handover(kLaterLaunch),
            "/home/ana/Bewerbungen 2024\0\0/usr/bin/harlune\0--open\0job offers.pdf"s);
  EXPECT_EQ(shell::encode_handover({.args = {"a"}, .cwd = ""}), "\0\0a"s);
}

TEST(InstanceGuardMessage, decodes_what_it_encodes) {
  const Handover cases[] = {
      kLaterLaunch,
      {.args = {"/usr/bin/harlune", "Lebenslauf für Zürich.pdf", "履歴書", "🙂"},
       .cwd = "/tmp/ünï"},
      {.args = {"/usr/bin/harlune"}, .cwd = ""},
      {.args = {"", "empty first", "", "empty third"}, .cwd = "/"},
      {.args = {"ends empty", ""}, .cwd = "/"},
      {.args = {}, .cwd = "/home/ana"},
      {.args = {"/usr/bin/harlune"}, .cwd = "/home/ana", .activation_token = "d91010dc87983e0f"},
      {.args = {"a", ""}, .cwd = "", .activation_token = "xfce4-panel/|usr|bin|x/12-0-h_TIME42"},
      {.args = {}, .cwd = "/", .activation_token = std::string(10 * 1024, 't')},
  };
  for (const Handover& handover : cases) {
    SCOPED_TRACE(shell::encode_handover(handover));
    EXPECT_EQ(shell::decode_handover(shell::encode_handover(handover)), handover);
  }
}

// The reading of instances from before the message had fields: the directory up to the first two
// zero bytes, the arguments after them.
Handover decode_as_before_fields(std::string_view message) {
  const auto separator = message.find(std::string_view("\0\0", 2));
  return {.args = shell::split_at_zero_bytes(message.substr(separator + 2)),
          .cwd = std::string(message.substr(0, separator))};
}

TEST(InstanceGuardMessage, launches_and_instances_of_either_format_understand_each_other) {
  using namespace std::string_literals;
  // A newer launch with a token, read by an older instance: the same arguments, and a directory
  // that reads the same as a C string (which is how a path is used).
  const Handover with_token{
      .args = {"/usr/bin/harlune", "", "x"}, .cwd = "/home/ana", .activation_token = "d91010dc"};
  const Handover old_reading = decode_as_before_fields(shell::encode_handover(with_token));
  EXPECT_EQ(old_reading.args, with_token.args);
  EXPECT_STREQ(old_reading.cwd.c_str(), "/home/ana");

  // Older launches' messages, and newer ones with fields this version does not know.
  const std::pair<std::string, Handover> messages[] = {
      {"/home/ana\0\0/usr/bin/harlune\0--open"s,
       {.args = {"/usr/bin/harlune", "--open"}, .cwd = "/home/ana"}},
      {"\0\0a"s, {.args = {"a"}, .cwd = ""}},
      {"/d\0later-field=1\0activation-token=t1\0\0a"s,
       {.args = {"a"}, .cwd = "/d", .activation_token = "t1"}},
      {"/d\0activation-token=\0\0a"s, {.args = {"a"}, .cwd = "/d"}},
      {"\0activation-token=t2\0\0"s, {.args = {}, .cwd = "", .activation_token = "t2"}},
  };
  for (const auto& [message, expected] : messages) {
    SCOPED_TRACE(message);
    EXPECT_EQ(shell::decode_handover(message), expected);
  }
}

TEST(InstanceGuardMessage, a_message_without_two_zero_bytes_is_refused) {
  using namespace std::string_literals;
  EXPECT_EQ(shell::decode_handover(""), std::nullopt);
  EXPECT_EQ(shell::decode_handover("/home/ana"), std::nullopt);
  EXPECT_EQ(shell::decode_handover("/home/ana\0a\0b"s), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The guard.

class InstanceGuardTest : public ::testing::Test {
 protected:
  InstanceGuard::Start start_first(GuardLimits limits = {}) {
    return InstanceGuard::start(path_, kFirstLaunch, received_.callback(), limits);
  }
  GuardOutcome launch(const Handover& handover) {
    auto later = InstanceGuard::start(path_, handover, [](auto) {});
    EXPECT_EQ(later.guard, nullptr);
    return later.outcome;
  }

  testsupport::ScratchDir dir_;
  const std::filesystem::path path_ = dir_ / "harlune_si.sock";
  Received received_;
};

TEST_F(InstanceGuardTest, later_launches_hand_over_their_arguments_and_directory) {
  const auto first = start_first();
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);
  const Handover launches[] = {
      kLaterLaunch,
      {.args = {"/usr/bin/harlune", "Lebenslauf für Zürich.pdf", "🙂"}, .cwd = "/tmp/ünï"},
      {.args = {"/usr/bin/harlune"}, .cwd = ""},
      {.args = {"/usr/bin/harlune"}, .cwd = "/", .activation_token = "kwin-12"},
  };
  for (const Handover& handover : launches) {
    EXPECT_EQ(launch(handover), GuardOutcome::HandedOver);
    EXPECT_EQ(received_.next(), handover);
  }
}

TEST_F(InstanceGuardTest, the_socket_is_for_its_user_alone) {
  const auto first = start_first();
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);

  struct stat status {};
  ASSERT_EQ(::lstat(path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_uid, ::geteuid());
}

TEST_F(InstanceGuardTest, a_socket_left_by_a_killed_instance_is_taken_over) {
  leave_stale_socket(path_);

  const auto first = start_first();

  ASSERT_EQ(first.outcome, GuardOutcome::Primary);
  EXPECT_EQ(launch(kLaterLaunch), GuardOutcome::HandedOver);
  EXPECT_EQ(received_.next(), kLaterLaunch);
}

TEST_F(InstanceGuardTest, an_instance_that_ends_removes_its_socket_for_the_next_one) {
  ASSERT_EQ(start_first().outcome, GuardOutcome::Primary);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path_)));
  EXPECT_EQ(start_first().outcome, GuardOutcome::Primary);
}

TEST_F(InstanceGuardTest, anything_else_at_the_path_is_left_alone_and_the_app_starts_unguarded) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> put;
  } cases[] = {
      {"a file", [](const auto& path) { std::ofstream(path) << "someone's notes"; }},
      {"a directory", [](const auto& path) { std::filesystem::create_directory(path); }},
      {"a link to a file",
       [this](const auto& path) {
         std::ofstream(dir_ / "target") << "someone's notes";
         std::filesystem::create_symlink(dir_ / "target", path);
       }},
      {"a link to nothing",
       [this](const auto& path) { std::filesystem::create_symlink(dir_ / "missing", path); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path_);
    c.put(path_);
    const auto before = std::filesystem::symlink_status(path_).type();

    const auto started = start_first();

    EXPECT_EQ(started.outcome, GuardOutcome::Unguarded);
    EXPECT_EQ(started.guard, nullptr);
    EXPECT_EQ(std::filesystem::symlink_status(path_).type(), before);
  }
  std::ifstream file(dir_ / "target");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "someone's notes");
}

TEST_F(InstanceGuardTest, a_path_too_long_for_a_socket_starts_unguarded) {
  const auto started =
      InstanceGuard::start(dir_ / std::string(200, 'x'), kFirstLaunch, received_.callback());
  EXPECT_EQ(started.outcome, GuardOutcome::Unguarded);
}

TEST_F(InstanceGuardTest, a_misbehaving_peer_is_dropped_and_the_next_launch_served) {
  using namespace std::string_literals;
  const GuardLimits limits{.max_message_bytes = 4096,
                           .peer_deadline = std::chrono::milliseconds(200)};
  const struct {
    const char* name;
    // Does its harm; the returned socket stays open until the next launch has been served.
    std::function<util::UniqueFd(const std::filesystem::path&)> misbehave;
  } cases[] = {
      {"garbage",
       [](const auto& path) {
         auto peer = connect_to(path);
         EXPECT_TRUE(send_text(peer.get(), "no zero bytes in here"));
         return util::UniqueFd();
       }},
      {"one byte too many",
       [&](const auto& path) {
         auto peer = connect_to(path);
         EXPECT_TRUE(
             send_text(peer.get(), "/\0\0"s + std::string(limits.max_message_bytes - 2, 'a')));
         return util::UniqueFd();
       }},
      {"endless",
       [](const auto& path) {
         auto peer = connect_to(path);
         // Only a hang-up of the listener ends this; the time limit turns a hang into a failure.
         const timeval timeout{.tv_sec = 30, .tv_usec = 0};
         ::setsockopt(peer.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
         const std::string chunk(65536, 'a');
         while (::send(peer.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
         }
         EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
         return util::UniqueFd();
       }},
      {"silent", [](const auto& path) { return connect_to(path); }},
      {"stalled part way",
       [](const auto& path) {
         auto peer = connect_to(path);
         EXPECT_TRUE(send_text(peer.get(), "/home/ana\0"s));
         return peer;
       }},
  };
  const auto first = start_first(limits);
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const util::UniqueFd held = c.misbehave(path_);

    EXPECT_EQ(launch(kLaterLaunch), GuardOutcome::HandedOver);
    // The first hand-over to arrive is the good one: the bad peer produced none.
    EXPECT_EQ(received_.next(), kLaterLaunch);
  }
}

// A connection that says nothing. Its connect gives up after a second, so a listener that stops
// accepting makes the test fail instead of hang.
util::UniqueFd connect_idle(const std::filesystem::path& path) {
  util::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const timeval timeout{.tv_sec = 1, .tv_usec = 0};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const sockaddr_un address = address_of(path);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return util::UniqueFd();
  }
  return socket;
}

// True once the listener has hung up on the peer; false while it keeps it (waits up to 10 s).
bool hung_up(int socket) {
  pollfd wait{socket, POLLIN, 0};
  char byte = 0;
  return ::poll(&wait, 1, 10000) == 1 && ::recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(InstanceGuardTest, ten_thousand_idle_peers_do_not_hold_up_a_later_launch) {
  // Served one after the other, each idle peer would hold the launch up for its whole deadline.
  constexpr rlim_t kIdlePeers = 10000;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max < kIdlePeers + 512) GTEST_SKIP() << "needs more open files than allowed";
  const rlimit before = files;
  files.rlim_cur = files.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  const auto first = start_first();
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);
  std::vector<util::UniqueFd> idle;
  for (rlim_t i = 0; i < kIdlePeers; ++i) {
    idle.push_back(connect_idle(path_));
    ASSERT_TRUE(idle.back()) << "idle peer " << i << " was not accepted";
  }

  EXPECT_EQ(launch(kLaterLaunch), GuardOutcome::HandedOver);
  EXPECT_EQ(received_.next(), kLaterLaunch);

  idle.clear();
  ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST_F(InstanceGuardTest, the_longest_waiting_idle_peer_makes_room_for_a_new_one) {
  const auto first =
      start_first({.peer_deadline = std::chrono::seconds(60), .max_waiting_peers = 2});
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);
  const util::UniqueFd oldest = connect_idle(path_);
  const util::UniqueFd second = connect_idle(path_);
  ASSERT_TRUE(oldest && second);
  EXPECT_EQ(launch(kLaterLaunch), GuardOutcome::HandedOver);
  EXPECT_EQ(received_.next(), kLaterLaunch);
  const util::UniqueFd third = connect_idle(path_);
  ASSERT_TRUE(third);

  EXPECT_TRUE(hung_up(oldest.get()));
  EXPECT_EQ(launch(kLaterLaunch), GuardOutcome::HandedOver);
  EXPECT_EQ(received_.next(), kLaterLaunch);
  char byte = 0;
  EXPECT_EQ(::recv(third.get(), &byte, 1, MSG_DONTWAIT), -1) << "the newest is still kept";
  EXPECT_EQ(errno, EAGAIN);
}

TEST_F(InstanceGuardTest, a_message_of_exactly_the_size_limit_is_served) {
  const Handover handover{.args = {std::string(4096 - 3, 'a')}, .cwd = "/"};
  ASSERT_EQ(shell::encode_handover(handover).size(), 4096u);
  const auto first = start_first({.max_message_bytes = 4096});
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);

  EXPECT_EQ(launch(handover), GuardOutcome::HandedOver);
  EXPECT_EQ(received_.next(), handover);
}

// Runs the function in a child process that has become another user; its exit status.
int as_another_user(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 ? work() : 99);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(InstanceGuardTest, a_launch_by_another_user_is_refused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const auto first = start_first();
  ASSERT_EQ(first.outcome, GuardOutcome::Primary);
  // Open the way for the other user, so that only the listener's own check stands.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  std::filesystem::permissions(path_, std::filesystem::perms::all);
  const std::string intrusion = shell::encode_handover({.args = {"intruder"}, .cwd = "/"});
  const sockaddr_un address = address_of(path_);

  const int reached = as_another_user([&] {
    const int peer = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 1;
    // The listener may have hung up already.
    ::send(peer, intrusion.data(), intrusion.size(), MSG_NOSIGNAL);
    return 0;
  });

  ASSERT_EQ(reached, 0);
  EXPECT_EQ(launch(kLaterLaunch), GuardOutcome::HandedOver);
  EXPECT_EQ(received_.next(), kLaterLaunch);
}

TEST_F(InstanceGuardTest, another_users_listener_gets_nothing_and_the_app_starts_unguarded) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  const sockaddr_un address = address_of(path_);
  std::array<int, 2> listening{};
  std::array<int, 2> finished{};
  ASSERT_EQ(::pipe(listening.data()), 0);
  ASSERT_EQ(::pipe(finished.data()), 0);
  const util::UniqueFd listening_read(listening[0]), listening_write(listening[1]);
  const util::UniqueFd finished_read(finished[0]), finished_write(finished[1]);

  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 4) != 0 || ::write(listening_write.get(), "l", 1) != 1) {
      ::_exit(98);
    }
    char byte = 0;
    ::_exit(::read(finished_read.get(), &byte, 1) >= 0 ? 0 : 97);
  }
  char byte = 0;
  ASSERT_EQ(::read(listening_read.get(), &byte, 1), 1);

  const auto started = start_first();

  EXPECT_EQ(started.outcome, GuardOutcome::Unguarded);
  EXPECT_TRUE(std::filesystem::is_socket(path_)) << "another user's socket stays";
  ASSERT_EQ(::write(finished_write.get(), "f", 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
