#pragma once
// One-time tickets for the binary bodies of page calls. A document's bridge relay mints a ticket
// for each body it is about to send (announcing its size), uploads the body under that ticket, and
// names the tickets in the call; the call claims them. The body goes up in pieces, one request
// after the other, the last one marked as such, so that no request holds much memory or the main
// loop for long. A ticket is good for one body, from the window and document that minted it, and
// for one call of that document; it ends when that call settles, when its window closes, or when
// its upload does not move on in time. A request that names anything else is refused before its
// body is looked at.
//
// Main thread only, except PageBytes::receive, which a worker calls. The main loop reads the
// upload; the worker that waits in receive() writes what was read, so that a slow disk never holds
// up the main loop. One read is in flight or being written at a time, so memory stays at one read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/page_bytes.h"
#include "util/result.h"

namespace shell {

// Who minted a ticket: the window and the bridge token of its document.
struct TicketOwner {
  std::string label;
  std::string token;
  bool operator==(const TicketOwner&) const = default;
};

// Bytes read from an upload, and what keeps their memory alive while a worker writes them.
struct ReadBytes {
  std::span<const std::byte> bytes;
  std::shared_ptr<const void> keep;
};

// The body of one upload as the platform gives it: read piece by piece, then answered.
class UploadBody {
 public:
  // The next bytes of the body, none at its end; or the reading error.
  using Piece = util::Result<ReadBytes>;

  virtual ~UploadBody() = default;
  // Reads the next piece and calls `done` with it on the main thread, later or at once.
  virtual void read(std::function<void(Piece)> done) = 0;
  // Answers the upload request; called once, when the transfer ends either way.
  virtual void finish(const util::Status& status) = 0;
};

// Whether more pieces of the body follow the one a request carries.
enum class UploadPiece { More, Last };

class ByteTickets {
 public:
  using OnMain = std::function<void(std::function<void()>)>;
  // How many tickets one window may hold at a time.
  static constexpr std::size_t max_per_window = 64;

  // `on_main` queues work to the main thread (receive() uses it).
  explicit ByteTickets(OnMain on_main);
  ~ByteTickets();
  ByteTickets(const ByteTickets&) = delete;
  ByteTickets& operator=(const ByteTickets&) = delete;

  // A fresh ticket for a body of `size` bytes; refused when the window holds too many.
  util::Result<std::string> mint(const TicketOwner& owner, std::uint64_t size);
  // Hands the bodies of `tickets` to the call of `owner` that names them; refused, and nothing
  // claimed, when a ticket is unknown, of another owner, or claimed already.
  util::Result<std::vector<std::shared_ptr<PageBytes>>> claim(
      const TicketOwner& owner, const std::vector<std::string>& tickets);
  // An upload request for `ticket` from a web view of window `label`, carrying the next piece of
  // the body. When the ticket allows it, `open` gives the piece and the transfer takes it over;
  // otherwise nothing is opened and the refusal is returned for the platform to answer with.
  util::Status upload(const std::string& ticket, const std::string& label, UploadPiece piece,
                      const std::function<std::unique_ptr<UploadBody>()>& open);
  // The call that claimed these tickets settled.
  void expire(const std::vector<std::string>& tickets);
  // Window `label` closed: its transfers fail and its tickets end.
  void close_window(const std::string& label);
  // Called now and then for each ticket: ends it when no piece is being uploaded and none began
  // since the last check, so that a relay that stops uploading holds nothing. False once the ticket
  // is gone.
  bool check_progress(const std::string& ticket);
  // How many tickets are alive.
  std::size_t count() const { return transfers_.size(); }

  class Transfer;

 private:
  void end(std::map<std::string, std::shared_ptr<Transfer>>::iterator found,
           const std::string& reason);

  OnMain on_main_;
  std::map<std::string, std::shared_ptr<Transfer>> transfers_;
};

}  // namespace shell
