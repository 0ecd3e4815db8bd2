#include "shell/instance_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "util/write_all.h"

namespace shell {

namespace {

using Clock = std::chrono::steady_clock;

// How long the listener rests when it cannot accept a waiting connection (out of descriptors and
// no waiting peer to give one up).
constexpr std::chrono::milliseconds kAcceptBackoff{100};

enum class Contact { HandedOver, NoListener, Failed };

struct Listening {
  util::UniqueFd socket;
  dev_t device;
  ino_t inode;
};

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

const sockaddr* as_sockaddr(const sockaddr_un& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

util::UniqueFd new_socket() {
  return util::UniqueFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
}

bool peer_is_this_user(int socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::geteuid();
}

int poll_timeout(Clock::duration left) {
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(
      std::clamp<std::int64_t>(milliseconds, 0, std::numeric_limits<int>::max()));
}

// Removes a socket file that nobody listens on any more, when it is this user's; anything else at
// the path may be someone else's and stays.
bool remove_stale_socket(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISSOCK(status.st_mode) || status.st_uid != ::geteuid()) return false;
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

Contact hand_over(const sockaddr_un& address, const std::filesystem::path& path,
                  const Handover& launch, std::chrono::milliseconds deadline) {
  util::UniqueFd socket = new_socket();
  if (!socket) return Contact::Failed;
  // Bounds the connect as well as the send, for a running instance that no longer accepts.
  const auto micros = std::max<std::int64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(deadline).count(), 1000);
  const timeval timeout{.tv_sec = static_cast<time_t>(micros / 1'000'000),
                        .tv_usec = static_cast<suseconds_t>(micros % 1'000'000)};
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
    return Contact::Failed;
  }
  if (::connect(socket.get(), as_sockaddr(address), sizeof address) != 0) {
    if (errno == ENOENT) return Contact::NoListener;
    // Also what a path that is no socket answers; only a socket of this user's is taken as stale.
    if (errno == ECONNREFUSED) {
      return remove_stale_socket(path) ? Contact::NoListener : Contact::Failed;
    }
    return Contact::Failed;
  }
  // Another user's listener at this path gets nothing of this launch.
  if (!peer_is_this_user(socket.get())) return Contact::Failed;
  return util::write_all(socket.get(), encode_handover(launch), util::Descriptor::Socket)
             ? Contact::HandedOver
             : Contact::Failed;
}

std::optional<Listening> listen_at(const sockaddr_un& address, const std::filesystem::path& path) {
  util::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // Linux creates the socket file with the socket's own mode, so the file is never open to others.
  if (!socket || ::fchmod(socket.get(), S_IRUSR | S_IWUSR) != 0 ||
      ::bind(socket.get(), as_sockaddr(address), sizeof address) != 0) {
    return std::nullopt;
  }
  struct stat status {};
  const bool private_socket =
      ::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
      status.st_uid == ::geteuid() &&
      (status.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) == (S_IRUSR | S_IWUSR);
  if (!private_socket || ::listen(socket.get(), SOMAXCONN) != 0) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  return Listening{std::move(socket), status.st_dev, status.st_ino};
}

// Launches at the same moment take turns from the first contact to listening: between one launch's
// bind and listen, another would find the socket refusing connections, take it for stale and remove
// it, and both would run. The lock goes with its descriptor, also when a launch dies. A lock file
// that is not this user's own, or a holder that does not let go in time, is not waited for.
util::UniqueFd take_start_lock(const std::filesystem::path& socket_path) {
  const std::string path = socket_path.string() + ".lock";
  util::UniqueFd lock(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  struct stat status {};
  if (!lock || ::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_uid != ::geteuid()) {
    return {};
  }
  const auto give_up = Clock::now() + std::chrono::seconds(2);
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || Clock::now() >= give_up) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return lock;
}

}  // namespace

std::filesystem::path instance_socket_path(std::string_view identifier) {
  std::string name(identifier);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '.' || c == '-'; }, '_');
  return "/tmp/" + name + "_si.sock";
}

InstanceGuard::Start InstanceGuard::start(const std::filesystem::path& socket_path,
                                          const Handover& launch, Callback on_handover,
                                          GuardLimits limits) {
  const auto address = socket_address(socket_path);
  if (!address) return {GuardOutcome::Unguarded, nullptr};
  const util::UniqueFd start_lock = take_start_lock(socket_path);
  switch (hand_over(*address, socket_path, launch, limits.peer_deadline)) {
    case Contact::HandedOver:
      return {GuardOutcome::HandedOver, nullptr};
    case Contact::Failed:
      return {GuardOutcome::Unguarded, nullptr};
    case Contact::NoListener:
      break;
  }
  std::array<int, 2> wake{};
  if (::pipe2(wake.data(), O_CLOEXEC) != 0) return {GuardOutcome::Unguarded, nullptr};
  util::UniqueFd wake_read(wake[0]);
  util::UniqueFd wake_write(wake[1]);
  auto listening = listen_at(*address, socket_path);
  if (!listening) return {GuardOutcome::Unguarded, nullptr};
  return {GuardOutcome::Primary,
          std::unique_ptr<InstanceGuard>(new InstanceGuard(
              socket_path, std::move(listening->socket), listening->device, listening->inode,
              std::move(wake_read), std::move(wake_write), std::move(on_handover), limits))};
}

InstanceGuard::InstanceGuard(std::filesystem::path path, util::UniqueFd listener, dev_t device,
                             ino_t inode, util::UniqueFd wake_read, util::UniqueFd wake_write,
                             Callback on_handover, GuardLimits limits)
    : path_(std::move(path)),
      listener_(std::move(listener)),
      device_(device),
      inode_(inode),
      wake_read_(std::move(wake_read)),
      wake_write_(std::move(wake_write)),
      on_handover_(std::move(on_handover)),
      limits_(limits),
      thread_([this] { listen_loop(); }) {}

InstanceGuard::~InstanceGuard() {
  wake_write_.close();
  thread_.join();
  struct stat status {};
  if (::lstat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_) {
    ::unlink(path_.c_str());
  }
}

struct InstanceGuard::Peer {
  util::UniqueFd socket;
  Clock::time_point deadline;
  std::string message;
};

void InstanceGuard::listen_loop() {
  // In the order they were accepted, so the front is the one that has waited longest.
  std::vector<Peer> peers;
  std::vector<pollfd> waits;
  for (;;) {
    const auto now = Clock::now();
    std::erase_if(peers, [now](const Peer& peer) { return peer.deadline <= now; });
    waits.clear();
    waits.push_back({wake_read_.get(), POLLIN, 0});
    waits.push_back({listener_.get(), POLLIN, 0});
    for (const Peer& peer : peers) waits.push_back({peer.socket.get(), POLLIN, 0});
    const int timeout = peers.empty() ? -1 : poll_timeout(peers.front().deadline - now);
    if (::poll(waits.data(), waits.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[0].revents != 0) return;
    // Peers are served before new ones are accepted, so that making room never drops a peer
    // whose message has just come in.
    for (std::size_t index = 0; index < peers.size(); ++index) {
      if (waits[2 + index].revents != 0 && read_from(peers[index])) peers[index].socket.close();
    }
    std::erase_if(peers, [](const Peer& peer) { return !peer.socket; });
    if (waits[1].revents != 0 && !accept_waiting(peers)) return;
  }
}

bool InstanceGuard::accept_waiting(std::vector<Peer>& peers) {
  for (;;) {
    util::UniqueFd socket(
        ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!socket) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      // Out of descriptors: a waiting peer gives its own up, or the listener rests a moment
      // instead of trying again at once and for ever.
      if (!peers.empty()) {
        peers.erase(peers.begin());
        continue;
      }
      return pause(kAcceptBackoff);
    }
    if (!peer_is_this_user(socket.get())) continue;
    Peer peer{std::move(socket), Clock::now() + limits_.peer_deadline, {}};
    // A launch writes its whole message right after connecting, so it is usually all there.
    if (read_from(peer)) continue;
    if (peers.size() >= limits_.max_waiting_peers) peers.erase(peers.begin());
    peers.push_back(std::move(peer));
  }
}

bool InstanceGuard::read_from(Peer& peer) {
  std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t got = ::read(peer.socket.get(), buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno != EAGAIN && errno != EWOULDBLOCK;
    }
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > limits_.max_message_bytes - peer.message.size()) {
      return true;
    }
    peer.message.append(buffer.data(), static_cast<std::size_t>(got));
  }
  if (auto handover = decode_handover(peer.message)) {
    on_handover_(std::move(*handover));
  }
  return true;
}

bool InstanceGuard::pause(std::chrono::milliseconds time) {
  pollfd wait{wake_read_.get(), POLLIN, 0};
  const int ready = ::poll(&wait, 1, static_cast<int>(time.count()));
  return ready == 0 || (ready < 0 && errno == EINTR);
}

}  // namespace shell
