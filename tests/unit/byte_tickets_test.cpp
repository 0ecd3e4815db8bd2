#include "shell/byte_tickets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using shell::ByteTickets;
using shell::PageBytes;
using shell::TicketOwner;
using shell::UploadBody;
using shell::UploadPiece;

// The main loop of these tests: work handed to it runs when the test drains it.
class MainQueue {
 public:
  ByteTickets::OnMain poster() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
      arrived_.notify_all();
    };
  }
  // Waits up to `limit` for work to arrive, then runs all of it; says whether there was any.
  bool run_within(std::chrono::milliseconds limit) {
    std::deque<std::function<void()>> work;
    {
      std::unique_lock lock(mutex_);
      if (!arrived_.wait_for(lock, limit, [this] { return !work_.empty(); })) return false;
      work.swap(work_);
    }
    for (auto& item : work) item();
    return true;
  }
  // Runs the work that a worker hands over next (it must come).
  void drain() { ASSERT_TRUE(run_within(5s)); }
  // Runs the main loop until the worker's outcome is there.
  template <class T>
  T settle(std::future<T>& outcome) {
    while (outcome.wait_for(0s) != std::future_status::ready) run_within(10ms);
    return outcome.get();
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> work_;
};

struct BodyRecord {
  int opened = 0;
  std::vector<util::Status> finished;
};

// An upload body given as pieces, each read at once; a piece "!" fails the read.
class PiecesBody final : public UploadBody {
 public:
  PiecesBody(std::vector<std::string> pieces, BodyRecord& record)
      : pieces_(std::move(pieces)), record_(record) {}
  void read(std::function<void(Piece)> done) override {
    if (next_ == pieces_.size()) return done(shell::ReadBytes{});
    const std::string& piece = pieces_[next_++];
    if (piece == "!") return done(util::error("connection reset"));
    // A copy of its own, as a worker may still write it after the body is gone.
    auto keep = std::make_shared<const std::string>(piece);
    done(shell::ReadBytes{std::as_bytes(std::span(*keep)), keep});
  }
  void finish(const util::Status& status) override { record_.finished.push_back(status); }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  BodyRecord& record_;
};

const TicketOwner page{"main", "token-a"};
const TicketOwner other_document{"main", "token-b"};
const TicketOwner other_window{"popup", "token-c"};

class ByteTicketsTest : public testing::Test {
 protected:
  std::string mint(const TicketOwner& owner, std::uint64_t size) {
    auto ticket = tickets.mint(owner, size);
    EXPECT_TRUE(ticket) << ticket.error();
    return ticket ? *ticket : std::string();
  }

  util::Status upload(const std::string& ticket, const std::string& label,
                      std::vector<std::string> pieces, UploadPiece piece = UploadPiece::Last) {
    return tickets.upload(ticket, label, piece, [&] {
      ++body.opened;
      return std::make_unique<PiecesBody>(std::move(pieces), body);
    });
  }

  // Receives on a worker while the test runs the main queue; gives the outcome and the bytes.
  std::pair<util::Status, std::string> receive(PageBytes& bytes, int refuse_after = -1) {
    std::string got;
    auto outcome = std::async(std::launch::async, [&] {
      int pieces = 0;
      return bytes.receive([&](std::span<const std::byte> piece) -> util::Status {
        if (pieces++ == refuse_after) return util::error("disk full");
        got.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return {};
      });
    });
    return {main.settle(outcome), got};
  }

  MainQueue main;
  // Before the tickets, which answer the uploads they still hold when they go.
  BodyRecord body;
  ByteTickets tickets{main.poster()};
};

TEST_F(ByteTicketsTest, a_body_must_be_exactly_as_long_as_announced) {
  struct Case {
    const char* name;
    std::uint64_t announced;
    std::vector<std::string> reads;
    int refuse_after;
    std::string outcome;  // empty: success
    std::string received;
  };
  const Case cases[] = {
      {"exact", 7, {"abc", "defg"}, -1, "", "abcdefg"},
      {"empty", 0, {}, -1, "", ""},
      {"longer", 5, {"abc", "defg"}, -1, "The bytes are more than announced", "abc"},
      {"shorter", 8, {"abc", "defg"}, -1, "The bytes are fewer than announced", "abcdefg"},
      {"cut off", 7, {"abc", "!"}, -1, "Failed to read the bytes: connection reset", "abc"},
      {"sink refuses", 7, {"abc", "defg"}, 1, "disk full", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body = {};
    const std::string ticket = mint(page, c.announced);
    auto claimed = tickets.claim(page, {ticket});
    ASSERT_TRUE(claimed);
    ASSERT_TRUE(upload(ticket, "main", c.reads));
    auto [status, received] = receive(*claimed->front(), c.refuse_after);
    EXPECT_EQ(status ? "" : status.error(), c.outcome);
    EXPECT_EQ(received, c.received);
    // The upload request is answered once, with the same outcome.
    ASSERT_EQ(body.finished.size(), 1u);
    EXPECT_EQ(body.finished[0].ok(), status.ok());
    tickets.expire({ticket});
  }
  EXPECT_EQ(tickets.count(), 0u);
}

TEST_F(ByteTicketsTest, a_body_in_pieces_is_taken_piece_after_piece_until_the_last) {
  struct Case {
    const char* name;
    std::uint64_t announced;
    std::vector<std::string> pieces;  // each one request; the last one marked so
    std::string outcome;
  };
  const Case cases[] = {
      {"whole", 9, {"abc", "def", "ghi"}, ""},
      {"longer", 8, {"abc", "def", "ghi"}, "The bytes are more than announced"},
      {"shorter", 10, {"abc", "def", "ghi"}, "The bytes are fewer than announced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body = {};
    const std::string ticket = mint(page, c.announced);
    auto claimed = tickets.claim(page, {ticket});
    ASSERT_TRUE(claimed);
    std::string got;
    auto outcome = std::async(std::launch::async, [&] {
      return claimed->front()->receive([&](std::span<const std::byte> piece) -> util::Status {
        got.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return {};
      });
    });
    main.drain();
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      const bool last = i + 1 == c.pieces.size();
      const auto taken =
          upload(ticket, "main", {c.pieces[i]}, last ? UploadPiece::Last : UploadPiece::More);
      if (!taken) break;  // The transfer failed on an earlier piece.
      // The worker writes the piece; then the main loop reads on to the piece's end.
      main.run_within(200ms);
    }
    const util::Status status = main.settle(outcome);
    EXPECT_EQ(status ? "" : status.error(), c.outcome);
    if (status) {
      EXPECT_EQ(got, "abcdefghi");
    }
    // Every piece's request was answered, the failing one with the failure.
    ASSERT_FALSE(body.finished.empty());
    EXPECT_EQ(body.finished.back().ok(), status.ok());
    for (std::size_t i = 0; i + 1 < body.finished.size(); ++i) EXPECT_TRUE(body.finished[i]);
    // Nothing more is taken under the ticket.
    EXPECT_FALSE(upload(ticket, "main", {"x"}, UploadPiece::More));
    tickets.expire({ticket});
  }
}

TEST_F(ByteTicketsTest, the_upload_may_come_before_or_after_the_command_is_ready) {
  const std::string first = mint(page, 3);
  const std::string second = mint(page, 3);
  auto claimed = tickets.claim(page, {first, second});
  ASSERT_TRUE(claimed);
  ASSERT_TRUE(upload(first, "main", {"one"}));
  EXPECT_EQ(receive(*(*claimed)[0]).second, "one");

  std::string got;
  auto outcome = std::async(std::launch::async, [&] {
    return (*claimed)[1]->receive([&](std::span<const std::byte> piece) -> util::Status {
      got.append(reinterpret_cast<const char*>(piece.data()), piece.size());
      return {};
    });
  });
  main.drain();  // The command waits; nothing was uploaded yet.
  ASSERT_TRUE(upload(second, "main", {"two"}));
  EXPECT_TRUE(main.settle(outcome));
  EXPECT_EQ(got, "two");
}

TEST_F(ByteTicketsTest, uploads_without_a_good_ticket_are_refused_before_the_body_is_opened) {
  const std::string ticket = mint(page, 3);
  const std::string expired = mint(page, 3);
  tickets.expire({expired});
  const std::string unsent = mint(page, 3);
  EXPECT_FALSE(tickets.check_progress(unsent));

  struct Case {
    const char* name;
    std::string ticket;
    std::string label;
    std::string refusal;
  };
  const Case cases[] = {
      {"forged", "0123456789abcdef0123456789abcdef", "main", "Unknown or expired ticket"},
      {"empty", "", "main", "Unknown or expired ticket"},
      {"from another window", ticket, "popup", "Unknown or expired ticket"},
      {"expired with its call", expired, "main", "Unknown or expired ticket"},
      {"never uploaded in time", unsent, "main", "Unknown or expired ticket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = upload(c.ticket, c.label, {"abc"});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), c.refusal);
  }
  EXPECT_EQ(body.opened, 0);

  ASSERT_TRUE(upload(ticket, "main", {"abc"}, UploadPiece::More));
  auto alongside = upload(ticket, "main", {"abc"});
  ASSERT_FALSE(alongside);
  EXPECT_EQ(alongside.error(), "A piece of the ticket is still arriving");
  EXPECT_EQ(body.opened, 1);
  // A ticket whose piece is open is not ended for want of progress.
  EXPECT_TRUE(tickets.check_progress(ticket));
  EXPECT_TRUE(tickets.check_progress(ticket));

  const std::string done = mint(page, 3);
  ASSERT_TRUE(upload(done, "main", {"abc"}));
  auto reused = upload(done, "main", {"abc"});
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error(), "The ticket was used already");
  EXPECT_EQ(body.opened, 2);
}

TEST_F(ByteTicketsTest, only_one_call_of_the_minting_document_can_claim_a_ticket) {
  const std::string ticket = mint(page, 3);
  const std::string stranger = mint(other_window, 3);
  EXPECT_FALSE(tickets.claim(other_document, {ticket}));
  EXPECT_FALSE(tickets.claim(other_window, {ticket}));
  EXPECT_FALSE(tickets.claim(page, {"0123456789abcdef0123456789abcdef"}));
  // A call naming one ticket twice, or another's ticket beside its own, gets nothing.
  EXPECT_FALSE(tickets.claim(page, {ticket, ticket}));
  const std::string own = mint(page, 3);
  EXPECT_FALSE(tickets.claim(page, {own, stranger}));
  // ... and the caller's own tickets it named end with it, while the stranger's stays.
  EXPECT_FALSE(upload(own, "main", {"abc"}));
  EXPECT_TRUE(tickets.claim(other_window, {stranger}));

  const std::string fresh = mint(page, 3);
  EXPECT_TRUE(tickets.claim(page, {fresh}));
  EXPECT_FALSE(tickets.claim(page, {fresh}));
}

TEST_F(ByteTicketsTest, a_transfer_ends_when_its_call_settles_or_its_window_closes) {
  struct Case {
    const char* name;
    std::function<void(ByteTickets&, const std::string& ticket)> end;
    std::string outcome;
  };
  const Case cases[] = {
      {"the call settles", [](ByteTickets& t, const std::string& ticket) { t.expire({ticket}); },
       "The call settled before its bytes arrived"},
      {"the window closes", [](ByteTickets& t, const std::string&) { t.close_window("main"); },
       "The window closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ticket = mint(page, 3);
    const std::string popups = mint(other_window, 3);
    auto claimed = tickets.claim(page, {ticket});
    ASSERT_TRUE(claimed);
    auto outcome = std::async(std::launch::async, [&] {
      return claimed->front()->receive([](std::span<const std::byte>) { return util::Status(); });
    });
    main.drain();
    c.end(tickets, ticket);
    const util::Status status = outcome.get();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error(), c.outcome);
    EXPECT_FALSE(upload(ticket, "main", {"abc"}));
    // The other window's ticket is untouched.
    EXPECT_TRUE(upload(popups, "popup", {"abc"}));
    tickets.close_window("popup");
    EXPECT_EQ(tickets.count(), 0u);
  }
}

TEST_F(ByteTicketsTest, an_upload_that_stops_between_pieces_ends_at_the_next_look_but_one) {
  const std::string ticket = mint(page, 6);
  auto claimed = tickets.claim(page, {ticket});
  ASSERT_TRUE(claimed);
  auto outcome = std::async(std::launch::async, [&] {
    return claimed->front()->receive([](std::span<const std::byte>) { return util::Status(); });
  });
  main.drain();
  ASSERT_TRUE(upload(ticket, "main", {"abc"}, UploadPiece::More));
  main.drain();                                 // Written, and the piece read to its end.
  EXPECT_TRUE(tickets.check_progress(ticket));  // A piece came since the last look.
  EXPECT_FALSE(tickets.check_progress(ticket));
  const util::Status status = main.settle(outcome);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "The bytes stopped arriving");
  EXPECT_EQ(tickets.count(), 0u);
}

TEST_F(ByteTicketsTest, a_window_holds_a_bounded_number_of_tickets) {
  for (std::size_t i = 0; i < ByteTickets::max_per_window; ++i) mint(page, 1);
  auto refused = tickets.mint(other_document, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Too many transfers at once");
  EXPECT_TRUE(tickets.mint(other_window, 1));
  tickets.close_window("main");
  EXPECT_TRUE(tickets.mint(page, 1));
}

}  // namespace
