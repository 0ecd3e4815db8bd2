#include "shell/byte_tickets.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "util/random_token.h"

namespace shell {

namespace {

const char* const unknown_ticket = "Unknown or expired ticket";

// Hands what the main loop read to the worker waiting in receive(), and at last the outcome.
class WriteQueue {
 public:
  void push(ReadBytes read) {
    std::lock_guard lock(mutex_);
    reads_.push_back(std::move(read));
    changed_.notify_all();
  }
  void close(const util::Status& outcome) {
    std::lock_guard lock(mutex_);
    if (!outcome_) outcome_ = outcome;
    changed_.notify_all();
  }
  // The next bytes to write, or the outcome once nothing is left to write.
  std::variant<ReadBytes, util::Status> next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !reads_.empty() || outcome_; });
    if (!outcome_ || outcome_->ok()) {
      if (!reads_.empty()) {
        ReadBytes read = std::move(reads_.front());
        reads_.pop_front();
        return read;
      }
    }
    return *outcome_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ReadBytes> reads_;
  std::optional<util::Status> outcome_;
};

}  // namespace

// One ticket's transfer: the announced size, the upload's current piece once it came, and the
// write queue of the call that claimed it once its command is ready for the bytes. Reading starts
// when both are there, and the next read waits until the worker wrote the previous one.
class ByteTickets::Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  Transfer(TicketOwner owner, std::uint64_t size) : owner_(std::move(owner)), size_(size) {}

  const TicketOwner& owner() const { return owner_; }
  std::uint64_t size() const { return size_; }
  bool claimed() const { return claimed_; }
  void claim() { claimed_ = true; }
  bool uploading() const { return body_ != nullptr; }
  // Whether the last piece came, or the transfer ended: no further piece is taken.
  bool closed() const { return last_ || outcome_.has_value(); }
  // How many pieces began since the previous call.
  std::size_t take_new_pieces() { return std::exchange(new_pieces_, 0); }

  void take_upload(std::unique_ptr<UploadBody> body, UploadPiece piece) {
    body_ = std::move(body);
    last_ = piece == UploadPiece::Last;
    ++new_pieces_;
    pump();
  }

  void attach(std::shared_ptr<WriteQueue> queue) {
    if (outcome_) return queue->close(*outcome_);
    if (queue_) return queue->close(util::error("The bytes were received already"));
    queue_ = std::move(queue);
    pump();
  }

  // The worker wrote the last bytes handed over.
  void written(const util::Status& status) {
    writing_ = false;
    if (!status) return finish(status);
    pump();
  }

  // Ends the transfer; the first outcome stands.
  void finish(const util::Status& status) {
    if (outcome_) return;
    outcome_ = status;
    if (body_) body_->finish(status);
    body_.reset();
    if (queue_) queue_->close(status);
  }

 private:
  void pump() {
    if (!body_ || !queue_ || reading_ || writing_ || outcome_) return;
    reading_ = true;
    body_->read([weak = weak_from_this()](UploadBody::Piece piece) {
      if (auto self = weak.lock()) self->take(std::move(piece));
    });
  }

  void take(UploadBody::Piece piece) {
    reading_ = false;
    if (outcome_) return;
    if (!piece) return finish(util::error("Failed to read the bytes: " + piece.error()));
    if (piece->bytes.empty()) {
      if (!last_) {
        // This piece is in; the relay sends the next once the request is answered.
        body_->finish({});
        body_.reset();
        return;
      }
      if (received_ != size_) return finish(util::error("The bytes are fewer than announced"));
      return finish({});
    }
    if (piece->bytes.size() > size_ - received_) {
      return finish(util::error("The bytes are more than announced"));
    }
    received_ += piece->bytes.size();
    writing_ = true;
    queue_->push(std::move(*piece));
  }

  TicketOwner owner_;
  std::uint64_t size_;
  bool claimed_ = false;
  std::unique_ptr<UploadBody> body_;
  std::shared_ptr<WriteQueue> queue_;
  std::uint64_t received_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  bool last_ = false;
  std::size_t new_pieces_ = 0;
  std::optional<util::Status> outcome_;
};

namespace {

class ClaimedBytes final : public PageBytes {
 public:
  ClaimedBytes(std::shared_ptr<ByteTickets::Transfer> transfer, ByteTickets::OnMain on_main)
      : transfer_(std::move(transfer)), on_main_(std::move(on_main)) {}

  std::uint64_t size() const override { return transfer_->size(); }

  util::Status receive(Sink sink) override {
    auto queue = std::make_shared<WriteQueue>();
    // Should the main loop drop the work instead of running it (the program is ending), the
    // queue closes all the same, so this never waits for nothing.
    struct Attach {
      std::shared_ptr<Transfer> transfer;
      std::shared_ptr<WriteQueue> queue;
      bool done = false;
      ~Attach() {
        if (!done) queue->close(util::error("The transfer was dropped"));
      }
    };
    auto attach = std::make_shared<Attach>();
    attach->transfer = transfer_;
    attach->queue = queue;
    on_main_([attach] {
      attach->transfer->attach(attach->queue);
      attach->done = true;
    });
    for (;;) {
      auto next = queue->next();
      if (auto* outcome = std::get_if<util::Status>(&next)) return *outcome;
      auto& read = std::get<ReadBytes>(next);
      util::Status written = sink(read.bytes);
      read.keep.reset();
      on_main_(
          [transfer = transfer_, written = std::move(written)] { transfer->written(written); });
    }
  }

 private:
  using Transfer = ByteTickets::Transfer;
  std::shared_ptr<Transfer> transfer_;
  ByteTickets::OnMain on_main_;
};

}  // namespace

ByteTickets::ByteTickets(OnMain on_main) : on_main_(std::move(on_main)) {}

ByteTickets::~ByteTickets() {
  for (auto& [ticket, transfer] : transfers_)
    transfer->finish(util::error("The program is ending"));
}

util::Result<std::string> ByteTickets::mint(const TicketOwner& owner, std::uint64_t size) {
  std::size_t held = 0;
  for (const auto& [ticket, transfer] : transfers_) {
    if (transfer->owner().label == owner.label) ++held;
  }
  if (held >= max_per_window) return util::error("Too many transfers at once");
  std::string ticket = util::random_token();
  transfers_.emplace(ticket, std::make_shared<Transfer>(owner, size));
  return ticket;
}

util::Result<std::vector<std::shared_ptr<PageBytes>>> ByteTickets::claim(
    const TicketOwner& owner, const std::vector<std::string>& tickets) {
  std::vector<std::shared_ptr<Transfer>> found;
  for (const std::string& ticket : tickets) {
    const auto entry = transfers_.find(ticket);
    bool usable =
        entry != transfers_.end() && entry->second->owner() == owner && !entry->second->claimed();
    for (const auto& earlier : found) usable = usable && earlier != entry->second;
    if (!usable) {
      // The caller's own tickets that this call named end with it; those of others stay.
      for (const std::string& named : tickets) {
        const auto own = transfers_.find(named);
        if (own != transfers_.end() && own->second->owner() == owner && !own->second->claimed()) {
          end(own, unknown_ticket);
        }
      }
      return util::error(unknown_ticket);
    }
    found.push_back(entry->second);
  }
  std::vector<std::shared_ptr<PageBytes>> bytes;
  for (auto& transfer : found) {
    transfer->claim();
    bytes.push_back(std::make_shared<ClaimedBytes>(transfer, on_main_));
  }
  return bytes;
}

util::Status ByteTickets::upload(const std::string& ticket, const std::string& label,
                                 UploadPiece piece,
                                 const std::function<std::unique_ptr<UploadBody>()>& open) {
  const auto entry = transfers_.find(ticket);
  if (entry == transfers_.end() || entry->second->owner().label != label) {
    return util::error(unknown_ticket);
  }
  Transfer& transfer = *entry->second;
  if (transfer.closed()) return util::error("The ticket was used already");
  if (transfer.uploading()) return util::error("A piece of the ticket is still arriving");
  transfer.take_upload(open(), piece);
  return {};
}

void ByteTickets::end(std::map<std::string, std::shared_ptr<Transfer>>::iterator found,
                      const std::string& reason) {
  // Out of the table first: finishing answers the page, which may mint again at once.
  auto transfer = std::move(found->second);
  transfers_.erase(found);
  transfer->finish(util::error(reason));
}

void ByteTickets::expire(const std::vector<std::string>& tickets) {
  for (const std::string& ticket : tickets) {
    if (auto found = transfers_.find(ticket); found != transfers_.end()) {
      end(found, "The call settled before its bytes arrived");
    }
  }
}

void ByteTickets::close_window(const std::string& label) {
  for (auto entry = transfers_.begin(); entry != transfers_.end();) {
    auto next = std::next(entry);
    if (entry->second->owner().label == label) end(entry, "The window closed");
    entry = next;
  }
}

bool ByteTickets::check_progress(const std::string& ticket) {
  const auto found = transfers_.find(ticket);
  if (found == transfers_.end()) return false;
  Transfer& transfer = *found->second;
  const bool moved = transfer.take_new_pieces() > 0;
  if (transfer.uploading() || transfer.closed() || moved) return true;
  end(found, "The bytes stopped arriving");
  return false;
}

}  // namespace shell
