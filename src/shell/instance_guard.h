#pragma once
// One running instance: the first launch listens on a Unix-domain socket in /tmp, and a later
// launch hands its working directory, arguments and activation token to it instead of starting.
//
// The socket is the user's own (mode 0600, and peers of other users are refused). Peers are served
// side by side, each with a bounded size and time for its message, and only a bounded number of
// them is kept waiting (the longest-waiting one makes room for a new one), so that nothing another
// process does with the socket or the path keeps the program from starting or the listener from
// serving the next launch at once.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/handover_message.h"
#include "util/unique_fd.h"

namespace shell {

// "/tmp/" and the identifier with every "." and "-" made "_", then "_si.sock".
std::filesystem::path instance_socket_path(std::string_view identifier);

enum class GuardOutcome {
  // This process is the running instance and listens for later launches.
  Primary,
  // The running instance took over this launch; the caller exits with status 0.
  HandedOver,
  // The guard cannot work here; the process starts on its own.
  Unguarded,
};

struct GuardLimits {
  std::size_t max_message_bytes = std::size_t{1} << 20;
  // From the accepted connection to its end; also bounds how long a later launch may wait for the
  // running instance. Each peer has its own: waiting peers do not add to each other's time.
  std::chrono::milliseconds peer_deadline{2000};
  // Peers whose message is still coming. A real launch sends at once, so only idle or slow peers
  // ever fill this.
  std::size_t max_waiting_peers = 128;
};

class InstanceGuard {
 public:
  // Runs on the listener thread, once per later launch; other peers wait until it returns, and so
  // does the guard's destructor: it must not wait for the thread that ends the guard.
  using Callback = std::function<void(Handover launch)>;

  struct Start {
    GuardOutcome outcome;
    // Set for Primary only: listens for as long as it lives.
    std::unique_ptr<InstanceGuard> guard;
  };

  // Hands this launch over to a running instance, or becomes the running instance. A socket file
  // that nobody listens on any more is removed first; a path that holds anything else (a file, a
  // directory, another user's socket) is left alone and the guard stays off.
  static Start start(const std::filesystem::path& socket_path, const Handover& launch,
                     Callback on_handover, GuardLimits limits = {});

  // Stops listening and removes the socket file, unless it is no longer the one this guard made.
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

 private:
  InstanceGuard(std::filesystem::path path, util::UniqueFd listener, dev_t device, ino_t inode,
                util::UniqueFd wake_read, util::UniqueFd wake_write, Callback on_handover,
                GuardLimits limits);

  struct Peer;

  void listen_loop();
  // Takes the connections waiting to be accepted; false when the guard is stopping.
  bool accept_waiting(std::vector<Peer>& peers);
  // Reads what the peer has sent; true when the peer is done (served or dropped).
  bool read_from(Peer& peer);
  // Waits for the listener's stop or the time, whichever comes first; false when stopped.
  bool pause(std::chrono::milliseconds time);

  const std::filesystem::path path_;
  util::UniqueFd listener_;
  const dev_t device_;
  const ino_t inode_;
  // Closing the write end wakes the listener thread to stop.
  util::UniqueFd wake_read_;
  util::UniqueFd wake_write_;
  const Callback on_handover_;
  const GuardLimits limits_;
  std::thread thread_;
};

}  // namespace shell
