/*
 * Drives shell::BridgeRouter from the test thread, which stands in for the main loop. Messages go
 * in through receive as token, URL and body lines, and each FakeReply records its answer. Work
 * posted to the main thread waits in FakeHost until settled turns the loop, so an answer seen
 * right after send was given on the spot. Token reads and periodic checks stay in the host until a
 * test answers or counts them.
 */
#include "shell/bridge_router.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "fakes.h"

namespace {

using namespace std::chrono_literals;

// The platform side of the router: a main loop the test turns by hand, timers it keeps, and the
// documents' tokens as the test sets them.
class FakeHost : public shell::BridgeHost {
 public:
  using TokenRead = std::function<void(std::optional<std::string>)>;

  // The main thread is the one that built the host, which is the test thread running each test
  // body.
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }
  // May be called from worker threads, so the queue is guarded and a waiting run_main_until is
  // woken.
  void post_to_main(std::function<void()> work) override {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(work));
    posted_changed_.notify_all();
  }
  // The interval is ignored; checks are kept only so that a test can count them.
  void check_every(std::chrono::seconds, std::function<bool()> check) override {
    checks.push_back(std::move(check));
  }
  // Reads stay pending until answer_reads, which lets a test see how many the router asked for
  // before any is answered.
  void read_document_token(const std::string& label, TokenRead done) override {
    reads.emplace_back(label, std::move(done));
  }

  // Answers the token reads asked for so far from `tokens`; a label without one has no document.
  void answer_reads() {
    // Taking the list first means reads started by these callbacks wait for the next call instead
    // of joining this loop.
    auto asked = std::exchange(reads, {});
    for (auto& [label, done] : asked) {
      const auto token = tokens.find(label);
      done(token == tokens.end() ? std::nullopt : std::optional(token->second));
    }
  }
  // Turns the main loop until `done` holds; false when it does not within 30 s.
  bool run_main_until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
      // Each wait gives up after 30 s with no posted work, so a router that never posts fails the
      // test instead of hanging it.
      if (!posted_changed_.wait_for(lock, 30s, [&] { return !posted_.empty(); })) return false;
      auto work = std::move(posted_.front());
      posted_.pop_front();
      // The lock is dropped while work runs, because that work may post more and post_to_main
      // takes the same mutex.
      lock.unlock();
      work();
      lock.lock();
    }
    return true;
  }

  std::map<std::string, std::string> tokens;
  std::vector<std::function<bool()>> checks;
  std::vector<std::pair<std::string, TokenRead>> reads;

 private:
  const std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable posted_changed_;
  std::deque<std::function<void()>> posted_;
};

struct Answer {
  bool ok;
  std::string text;
  bool operator==(const Answer&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "resolved " : "rejected ") << answer.text;
}

// Fails the test when a message is answered twice or off the main thread.
class FakeReply : public shell::BridgeReply {
 public:
  explicit FakeReply(const FakeHost& host) : host_(host) {}
  void answer(bool ok, const std::string& text) override {
    EXPECT_TRUE(host_.on_main_thread()) << "answered off the main thread: " << text;
    // The streamed message is built only when the expectation fails, so front() is read only when
    // an answer is already there.
    EXPECT_TRUE(answers.empty()) << "answered twice: " << answers.front() << ", then " << text;
    answers.push_back({ok, text});
  }
  std::vector<Answer> answers;

 private:
  const FakeHost& host_;
};

// The app remembers on which thread it was asked to notify.
class NotifyingApp : public fakes::FakeApp {
 public:
  util::Status notify(const shell::Notification& notification) override {
    notified_on = std::this_thread::get_id();
    return FakeApp::notify(notification);
  }
  std::thread::id notified_on;
};

constexpr const char* site_page = "https://app.example.org/inbox";

class BridgeRouterTest : public ::testing::Test {
 protected:
  // The access list names main and gone, so other is a real window the list leaves out, and gone
  // is listed but has no window.
  BridgeRouterTest() {
    app.add_window("main");
    app.add_window("other");
  }

  // What the relay of document `token` at `url` sends, and the reply it gets.
  std::shared_ptr<FakeReply> send(const std::shared_ptr<shell::BridgeEndpoint>& endpoint,
                                  const std::string& message, const std::string& token = "doc",
                                  const std::string& url = site_page) {
    auto reply = std::make_shared<FakeReply>(host);
    // The relay's framing: a caller token line, a page URL line, then the message itself.
    router.receive(endpoint, token + "\n" + url + "\n" + message, reply);
    return reply;
  }
  std::shared_ptr<FakeReply> send(const std::string& label, const std::string& message,
                                  const std::string& url = site_page) {
    return send(router.open_endpoint(label), message, "doc", url);
  }
  // The reply's one answer, once the main thread has run what workers handed to it.
  Answer settled(const FakeReply& reply) {
    EXPECT_TRUE(host.run_main_until([&] { return !reply.answers.empty(); })) << "never answered";
    return reply.answers.empty() ? Answer{false, "never answered"} : reply.answers.front();
  }

  NotifyingApp app;
  FakeHost host;
  // One entry: the windows it covers, the origins they may be at, and their allowed operations.
  // The wildcard admits subdomains of example.org over https only.
  shell::AccessList access{{
      {{"main", "gone"},
       {"https://*.example.org"},
       {"window:maximize", "notification:show", "no:such_operation"}},
  }};
  // Page commands that all resolve at once and note, in `callers`, the window each call came from.
  void record_callers() {
    page_commands = [this](shell::PageCall& call) {
      callers.push_back(call.window_label);
      call.responder.resolve();
      return true;
    };
  }

  // The program's page commands, as each test defines them; none by default.
  std::function<bool(shell::PageCall&)> page_commands;
  std::vector<std::string> callers;
  // Declared last, so it is built after, and destroyed before, the app, host and access list it is
  // given. The lambda reads page_commands at call time, so a test may set it after construction.
  shell::BridgeRouter router{app, host, access, [this](shell::App&, shell::PageCall& call) {
                               return page_commands && page_commands(call);
                             }};
};

TEST_F(BridgeRouterTest, platform_operations_go_by_the_access_list_and_page_commands_do_not) {
  page_commands = [](shell::PageCall& call) {
    if (call.command != "greet") return false;
    call.responder.resolve("\"hello " + call.window_label + "\"");
    return true;
  };
  struct Case {
    std::string label, url, command;
    Answer expected;
  };
  const std::string evil = "https://example.org.evil.test/";
  const Case cases[] = {
      {"main", site_page, "window:maximize", {true, "null"}},
      {"main", "selo://localhost/index.html", "window:maximize", {true, "null"}},
      {"other",
       site_page,
       "window:maximize",
       {false, shell::not_allowed_text("window:maximize", "other", site_page)}},
      {"main",
       evil,
       "window:maximize",
       {false, shell::not_allowed_text("window:maximize", "main", evil)}},
      {"main",
       "http://app.example.org/",
       "window:maximize",
       {false, shell::not_allowed_text("window:maximize", "main", "http://app.example.org/")}},
      {"main",
       site_page,
       "window:minimize",
       {false, shell::not_allowed_text("window:minimize", "main", site_page)}},
      {"main", site_page, "no:such_operation", {false, "no:such_operation is not supported"}},
      {"gone", site_page, "window:maximize", {false, "Window not found"}},
      {"other", evil, "greet", {true, "\"hello other\""}},
      {"main", site_page, "no_such_command", {false, "Command no_such_command not found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " " + c.url + " " + c.command);
    // Each case opens its own endpoint for its label, so no caller state carries over between
    // cases.
    auto reply = send(c.label, R"({"cmd":")" + c.command + R"(","args":{}})", c.url);
    EXPECT_EQ(settled(*reply), c.expected);
  }
  EXPECT_TRUE(dynamic_cast<fakes::FakeWindow&>(*app.window("main")).maximized);
  EXPECT_FALSE(dynamic_cast<fakes::FakeWindow&>(*app.window("other")).maximized);
}

TEST_F(BridgeRouterTest,
       an_operation_that_may_block_runs_on_a_worker_and_answers_on_the_main_thread) {
  auto quick = send("main", R"({"cmd":"window:maximize","args":{}})");
  // Checked before any turn of the main loop, so the answer must have been given inside receive
  // itself.
  ASSERT_EQ(quick->answers, (std::vector<Answer>{{true, "null"}})) << "answered without a hop";

  auto blocking = send("main", R"({"cmd":"notification:show","args":{"title":"Hi"}})");
  EXPECT_EQ(settled(*blocking), (Answer{true, "null"}));
  // notification:show ran on another thread, yet FakeReply checked that its answer came on the
  // main thread.
  EXPECT_NE(app.notified_on, std::this_thread::get_id());
  ASSERT_EQ(app.notifications.size(), 1U);
  EXPECT_EQ(app.notifications.front().title, "Hi");
}

TEST_F(BridgeRouterTest, a_large_message_is_parsed_on_a_worker_and_answered_on_the_main_thread) {
  std::thread::id served_on;
  page_commands = [&](shell::PageCall& call) {
    served_on = std::this_thread::get_id();
    call.responder.resolve(std::to_string(call.args["text"].get<std::string>().size()));
    return true;
  };
  // 64 KiB of text; both parsing and the command must then happen off the test thread.
  const std::string text(64 * 1024, 'x');
  auto reply = send("main", R"({"cmd":"echo","args":{"text":")" + text + R"("}})");
  EXPECT_EQ(settled(*reply), (Answer{true, std::to_string(text.size())}));
  EXPECT_NE(served_on, std::this_thread::get_id());
}

TEST_F(BridgeRouterTest, a_failing_call_is_rejected_once_whatever_way_it_fails) {
  // One command per way of failing; any other command returns false, which the router reports as
  // not found.
  page_commands = [this](shell::PageCall& call) {
    if (call.command == "throws") throw std::runtime_error("disk on fire");
    if (call.command == "answers_then_throws") {
      call.responder.resolve("1");
      throw std::runtime_error("too late to matter");
    }
    if (call.command == "drops") return true;
    if (call.command == "keeps") {
      // Moving the responder out hands the answer to the spawned task; the router then reports
      // neither a drop nor a second answer.
      auto kept = std::make_shared<shell::Responder>(std::move(call.responder));
      app.runtime().spawn([kept] { kept->reject("later"); });
      return true;
    }
    return false;
  };
  struct Case {
    std::string message;
    Answer expected;
  };
  const Case cases[] = {
      {R"({"cmd":"throws","args":{}})", {false, "disk on fire"}},
      {R"({"cmd":"answers_then_throws","args":{}})", {true, "1"}},
      {R"({"cmd":"drops","args":{}})", {false, "The call was dropped without an answer"}},
      {R"({"cmd":"keeps","args":{}})", {false, "later"}},
      // Throws on the worker it moved to.
      {R"({"cmd":"notification:show","args":{}})", {false, "missing field `title`"}},
      {"not json", {false, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Answer answer = settled(*send("main", c.message));
    EXPECT_EQ(answer.ok, c.expected.ok);
    // Texts are matched as substrings, so the empty expected text for not json accepts any
    // rejection message.
    EXPECT_NE(answer.text.find(c.expected.text), std::string::npos) << answer;
  }
  EXPECT_TRUE(app.notifications.empty());
}

TEST_F(BridgeRouterTest, malformed_relay_messages_are_refused) {
  // A 65-byte token is refused like a missing one.
  const std::string token_too_long(65, 't');
  struct Case {
    std::string raw;
    std::string expected;
  };
  // The byte after the URL line picks the kind: 1 a part, 2 a ticket request with its size, 3 a
  // ticket call, 4 a click. Missing lines mean no caller. Part 1 of 2 for m comes without part 0,
  // so it is refused as a part.
  const Case cases[] = {
      {"", "Invalid message: no caller"},
      {"\nhttps://app.example.org/\n{}", "Invalid message: no caller"},
      {token_too_long + "\nhttps://app.example.org/\n{}", "Invalid message: no caller"},
      {"doc\nhttps://app.example.org/", "Invalid message: no caller"},
      {"doc\nu\n\x02", "Invalid size"},
      {"doc\nu\n\x02"
       "12kB",
       "Invalid size"},
      {"doc\nu\n\x03ticket", "Invalid message"},
      {"doc\nu\n\x04", "Invalid message"},
      {"doc\nu\n\x04\x01{}", "Invalid message"},
      {"doc\nu\n\x04" + std::string(17 * 1024, ' '), "Invalid message"},
      {"doc\nu\n\x01"
       "m 1 2\n{}",
       "Invalid message part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.raw.substr(0, 80)));
    auto reply = std::make_shared<FakeReply>(host);
    router.receive(router.open_endpoint("main"), c.raw, reply);
    // No main-loop turn is taken, so every refusal must be given inside receive, exactly once.
    EXPECT_EQ(reply->answers, (std::vector<Answer>{{false, c.expected}}));
  }
}

TEST_F(BridgeRouterTest, a_message_in_parts_is_routed_once_its_last_part_is_in) {
  page_commands = [](shell::PageCall& call) {
    call.responder.resolve(call.args["n"].dump());
    return true;
  };
  const std::string whole = R"({"cmd":"count","args":{"n":7}})";
  auto endpoint = router.open_endpoint("main");
  // The part header names message m, this part's index 0 and the count 2, then a newline and the
  // part's bytes.
  auto first = send(endpoint, "\x01m 0 2\n" + whole.substr(0, 10));
  // An earlier part is acknowledged at once with null; only the last part carries the command's
  // answer.
  EXPECT_EQ(first->answers, (std::vector<Answer>{{true, "null"}}));
  EXPECT_EQ(settled(*send(endpoint, "\x01m 1 2\n" + whole.substr(10))), (Answer{true, "7"}));
}

TEST_F(BridgeRouterTest, a_ticket_serves_one_call_of_the_document_that_minted_it) {
  std::size_t bytes_seen = 0;
  bool clicked = false;
  page_commands = [&](shell::PageCall& call) {
    bytes_seen = call.bytes.size();
    clicked = call.persons_click;
    call.responder.resolve();
    return true;
  };
  auto endpoint = router.open_endpoint("main");
  // Kept as two literals because \x025 would be read as one hex escape; the 5 is the size sent
  // with the request.
  const Answer minted = settled(*send(endpoint,
                                      "\x02"
                                      "5"));
  ASSERT_TRUE(minted.ok) << minted;
  EXPECT_EQ(host.checks.size(), 1U) << "the ticket ends by itself when its upload stalls";
  // The ticket call: the minted ticket text, a newline, then the command.
  const std::string call = "\x03" + minted.text + "\n" + R"({"cmd":"upload","args":{}})";

  // From a different document token the ticket is refused yet not spent, as the count shows next.
  EXPECT_FALSE(settled(*send(endpoint, call, "another document")).ok);
  EXPECT_EQ(router.tickets().count(), 1U);
  EXPECT_TRUE(settled(*send(endpoint, call)).ok);
  EXPECT_EQ(bytes_seen, 1U);
  EXPECT_FALSE(clicked);
  EXPECT_EQ(router.tickets().count(), 0U) << "the ticket ends with its call";
  EXPECT_FALSE(settled(*send(endpoint, call)).ok);

  // A click message carries no ticket and no bytes, and its command sees persons_click set.
  EXPECT_TRUE(settled(*send(endpoint,
                            "\x04"
                            R"({"cmd":"clicked","args":{}})"))
                  .ok);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(bytes_seen, 0U);
}

TEST_F(BridgeRouterTest, a_shared_endpoint_tells_its_windows_apart_by_the_documents_tokens) {
  record_callers();
  auto endpoint = router.open_endpoint("main");
  // The popup is joined before its window is added; only its document token, read later, ties
  // calls to it.
  shell::BridgeRouter::join(*endpoint, "popup");
  app.add_window("popup");
  host.tokens = {{"main", "main-doc"}, {"popup", "popup-doc"}};
  const std::string call = R"({"cmd":"who","args":{}})";

  // Neither call can be placed until the tokens are read, so both wait unanswered.
  auto first = send(endpoint, call, "popup-doc");
  auto second = send(endpoint, call, "popup-doc");
  EXPECT_EQ(host.reads.size(), 2U) << "one read per window, however many calls wait";
  EXPECT_TRUE(first->answers.empty());
  host.answer_reads();
  EXPECT_TRUE(settled(*first).ok);
  EXPECT_TRUE(settled(*second).ok);
  EXPECT_TRUE(settled(*send(endpoint, call, "popup-doc")).ok);
  EXPECT_TRUE(host.reads.empty()) << "a token is read once";
  EXPECT_EQ(callers, (std::vector<std::string>{"popup", "popup", "popup"}));

  host.tokens.erase("popup");
  // stranger-doc matches no token known for either window, so it is refused once the reads are
  // answered.
  auto stranger = send(endpoint, call, "stranger-doc");
  host.answer_reads();
  EXPECT_EQ(stranger->answers, (std::vector<Answer>{{false, "Unknown caller"}}));
}

TEST_F(BridgeRouterTest, a_window_that_leaves_a_shared_endpoint_is_no_caller_of_it) {
  record_callers();
  auto endpoint = router.open_endpoint("main");
  shell::BridgeRouter::join(*endpoint, "second");
  app.add_window("second");
  host.tokens = {{"main", "main-doc"}, {"second", "second-doc"}};
  const std::string call = R"({"cmd":"who","args":{}})";
  auto before = send(endpoint, call, "main-doc");
  host.answer_reads();
  EXPECT_TRUE(settled(*before).ok);

  // The first window closes: a document of it (one whose call was on its way, say) speaks for no
  // other window, and the window left is still told by its documents.
  shell::BridgeRouter::leave(*endpoint, "main");
  host.tokens.erase("main");
  // main-doc was known for main, yet after leave the router no longer counts it for this endpoint.
  auto stale = send(endpoint, call, "main-doc");
  auto left = send(endpoint, call, "second-doc");
  host.answer_reads();
  EXPECT_EQ(stale->answers, (std::vector<Answer>{{false, "Unknown caller"}}));
  EXPECT_TRUE(settled(*left).ok);
  EXPECT_EQ(callers, (std::vector<std::string>{"main", "second"}));

  // With no window left, the refusal comes inside receive, before any read.
  shell::BridgeRouter::leave(*endpoint, "second");
  EXPECT_EQ(send(endpoint, call, "second-doc")->answers,
            (std::vector<Answer>{{false, "Unknown caller"}}));
}

}  // namespace
