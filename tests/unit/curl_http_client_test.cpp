/*
 * Exercises the HTTP client from shell::make_http_client against a local test server, through a
 * Recorder that receives the response head and then body chunks. get() returns no failure on
 * success; otherwise it returns an HttpFailure whose kind tells a failure before any head
 * (NoResponse), a body that ends early or stalls (BrokenBody), and a stop requested by the
 * receiver (Stopped). Recorder's own expectations enforce the receiving order: one head, then
 * chunks. The fixture's recorder persists across get() calls, so tests that fetch twice replace it
 * in between.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "local_http_server.h"
#include "shell/http_client.h"

namespace {

using shell::HttpFailureKind;
using testsupport::http_head;
using testsupport::HttpConnection;
using testsupport::respond;
using namespace std::chrono_literals;

// Records what arrives; refuses the head or the n-th chunk when told to.
class Recorder : public shell::HttpReceiver {
 public:
  // A second head, including one from a redirect that was not followed silently, fails this
  // expectation, as does a head arriving after body bytes.
  util::Status on_head(const shell::HttpHead& head) override {
    EXPECT_FALSE(status) << "a second head";
    EXPECT_TRUE(body.empty()) << "the head after body bytes";
    status = head.status;
    // The status is recorded before refusing, so a refused head still shows which status came.
    if (refuse_head) return util::error("head refused");
    return {};
  }
  util::Status on_chunk(std::span<const std::byte> chunk) override {
    EXPECT_TRUE(status) << "body bytes before the head";
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    // The count starts at 1 for the first chunk, so the default refuse_chunk of 0 never refuses.
    // The refused chunk is still appended and counted.
    if (++chunks == refuse_chunk) return util::error("chunk refused");
    return {};
  }

  std::optional<long> status;
  std::string body;
  int chunks = 0;
  bool refuse_head = false;
  int refuse_chunk = 0;
};

class CurlClient : public testing::Test {
 protected:
  std::optional<shell::HttpFailure> get(const std::string& url,
                                        shell::HttpClientOptions options = {}) {
    // A fresh client is made for each call, so options such as cookies or a proxy apply to that
    // request only.
    auto client = shell::make_http_client(options);
    EXPECT_TRUE(client);
    return (*client)->get(url, recorder);
  }

  testsupport::LocalHttpServer server;
  Recorder recorder;
};

// Several megabytes sent in small pieces with pauses, so that they arrive as many chunks.
std::string trickled_body() {
  std::string body;
  // Appends "0,1,2,…" until the text reaches 3 MiB, so any lost, repeated or reordered piece
  // changes the comparison.
  for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) body += std::to_string(i) + ",";
  return body;
}

TEST_F(CurlClient, DeliversTheHeadThenTheWholeBodyInOrder) {
  const std::string body = trickled_body();
  server.on("/file", [body](HttpConnection& c) {
    c.send(http_head(200, body.size()));
    // Sends 256 KiB pieces with a 5 ms pause after each, about a dozen for 3 MiB. This makes
    // delivery in a single chunk unlikely.
    for (std::size_t at = 0; at < body.size(); at += 256 * 1024) {
      c.send(std::string_view(body).substr(at, 256 * 1024));
      std::this_thread::sleep_for(5ms);
    }
  });
  EXPECT_FALSE(get(server.url("/file")));
  EXPECT_EQ(recorder.status, 200);
  EXPECT_EQ(recorder.body, body);
  // More than one chunk shows that the body is streamed to the receiver rather than handed over
  // whole.
  EXPECT_GT(recorder.chunks, 1);
}

TEST_F(CurlClient, AnEmptyBodyStillDeliversTheHead) {
  server.on("/empty", respond(200, ""));
  EXPECT_FALSE(get(server.url("/empty")));
  EXPECT_EQ(recorder.status, 200);
  // The head is still delivered, but on_chunk is never called for an empty body.
  EXPECT_EQ(recorder.chunks, 0);
}

TEST_F(CurlClient, ErrorStatusesAreForTheReceiverToJudge) {
  server.on("/missing", respond(404, "<html>gone</html>"));
  // A 404 is not a client failure; the status and error page reach the receiver like any other
  // response.
  EXPECT_FALSE(get(server.url("/missing")));
  EXPECT_EQ(recorder.status, 404);
  EXPECT_EQ(recorder.body, "<html>gone</html>");
}

TEST_F(CurlClient, FollowsRedirectsAndDeliversOnlyTheFinalResponse) {
  // The first redirect uses a relative Location and the second an absolute one. Only the final 200
  // head may reach the recorder.
  server.on("/old", respond(302, "moved", "Location: /newer\r\n"));
  server.on("/newer", respond(301, "moved again", "Location: " + server.url("/file") + "\r\n"));
  server.on("/file", respond(200, "content"));
  EXPECT_FALSE(get(server.url("/old")));
  EXPECT_EQ(recorder.status, 200);
  EXPECT_EQ(recorder.body, "content");
}

struct NoResponseCase {
  std::string name;
  // "/path" is a path on the local server; "unreachable" a local port where nothing listens.
  std::string url;
  std::string text_part;
};

class CurlClientNoResponse : public CurlClient,
                             public testing::WithParamInterface<NoResponseCase> {};

TEST_P(CurlClientNoResponse, FailsBeforeAnyHead) {
  server.on("/loop", respond(302, "", "Location: /loop\r\n"));
  server.on("/to-ftp", respond(302, "", "Location: ftp://127.0.0.1/x\r\n"));
  const std::string& given = GetParam().url;
  // A path is served by the local server, "unreachable" maps to a closed local port, and anything
  // else is used as given.
  const std::string url = given.starts_with("/")   ? server.url(given)
                          : given == "unreachable" ? testsupport::unreachable_url()
                                                   : given;
  const auto failure = get(url);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::NoResponse);
  // Each failure text must name its cause, such as the refused scheme in quotes.
  EXPECT_NE(failure->text.find(GetParam().text_part), std::string::npos) << failure->text;
  // No head reached the receiver, which is what separates NoResponse from the body failures.
  EXPECT_FALSE(recorder.status);
}

INSTANTIATE_TEST_SUITE_P(Requests, CurlClientNoResponse,
                         testing::Values(NoResponseCase{"ftp", "ftp://127.0.0.1/x.zip", "\"ftp\""},
                                         NoResponseCase{"file", "file:///etc/passwd", "\"file\""},
                                         NoResponseCase{"blob", "blob:https://example.org/1",
                                                        "\"blob\""},
                                         NoResponseCase{"no_scheme", "127.0.0.1/x", "scheme"},
                                         NoResponseCase{"unreachable", "unreachable", "connect"},
                                         NoResponseCase{"redirect_loop", "/loop", "redirects"},
                                         NoResponseCase{"redirect_to_ftp", "/to-ftp", "ftp"}),
                         [](const auto& test) { return test.param.name; });

TEST_F(CurlClient, ABodyCutOffBeforeItsLengthIsABrokenBody) {
  // The head promises 100000 bytes, but only 1000 are sent before the handler returns.
  server.on("/cut",
            [](HttpConnection& c) { c.send(http_head(200, 100000) + std::string(1000, 'x')); });
  const auto failure = get(server.url("/cut"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::BrokenBody);
  EXPECT_EQ(recorder.status, 200);
  // The bytes that did arrive are still delivered before the failure.
  EXPECT_EQ(recorder.body, std::string(1000, 'x'));
}

TEST_F(CurlClient, AStalledBodyFailsOnceNothingMovesForTheStallTimeout) {
  auto gate = server.gate();
  server.on("/stall", [gate](HttpConnection& c) {
    c.send(http_head(200, 100000) + "x");
    // The handler blocks on the gate, so the body stops moving after its first byte.
    gate->wait();
  });
  const auto failure = get(server.url("/stall"), {.stall_timeout = 1s, .session = {}});
  // Opened after get() returns, so the blocked handler can finish once the client has already
  // given up.
  gate->open();
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::BrokenBody);
  EXPECT_NE(failure->text.find("too slow"), std::string::npos) << failure->text;
}

TEST_F(CurlClient, TheReceiverCanStopTheTransferWithItsOwnText) {
  const std::string body = trickled_body();
  server.on("/file", respond(200, body));

  recorder.refuse_head = true;
  auto failure = get(server.url("/file"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::Stopped);
  // The failure text is exactly the receiver's own error text.
  EXPECT_EQ(failure->text, "head refused");
  EXPECT_TRUE(recorder.body.empty());

  recorder = Recorder();
  recorder.refuse_chunk = 1;
  failure = get(server.url("/file"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::Stopped);
  EXPECT_EQ(failure->text, "chunk refused");
  // The count stays at 1, so no chunk is delivered after the refusal.
  EXPECT_EQ(recorder.chunks, 1);
}

// The headers of that name in the requests that reached a path, in order ("-" for none).
class SeenHeaders {
 public:
  // Wraps a handler so that each request first records "path value" for the named header, then is
  // answered by `then`.
  testsupport::LocalHttpServer::Handler record(std::string header,
                                               testsupport::LocalHttpServer::Handler then) {
    return [this, header = std::move(header), then = std::move(then)](HttpConnection& c) {
      {
        // The mutex lets handler calls and seen() share the list without a race.
        std::lock_guard lock(mutex_);
        seen_.push_back(c.path() + " " + c.header(header).value_or("-"));
      }
      then(c);
    };
  }
  std::vector<std::string> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> seen_;
};

shell::HttpCookie cookie(std::string domain, std::string name, std::string value) {
  shell::HttpCookie made;
  made.domain = std::move(domain);
  made.name = std::move(name);
  made.value = std::move(value);
  return made;
}

TEST_F(CurlClient, TheSessionsCookiesGoOnlyWhereTheirDomainAndPathAllow) {
  SeenHeaders cookies;
  const std::string other_host = "http://localhost:" + server.url("").substr(17);
  server.on("/file", cookies.record("Cookie", respond(200, "content")));
  server.on("/away", cookies.record(
                         "Cookie", respond(302, "", "Location: " + other_host + "/elsewhere\r\n")));
  server.on("/elsewhere", cookies.record("Cookie", respond(200, "content")));

  shell::HttpClientOptions options;
  // An http_only cookie is still sent by this client.
  options.session.cookies.push_back(cookie("127.0.0.1", "sid", "abc"));
  options.session.cookies.back().http_only = true;
  options.session.cookies.push_back(cookie("127.0.0.1", "scoped", "1"));
  // A path of /private keeps this cookie off /file and /away.
  options.session.cookies.back().path = "/private";
  options.session.cookies.push_back(cookie(".other.example", "other", "1"));
  options.session.cookies.back().include_subdomains = true;
  // A value with a tab is never sent, and sending it does not break the other cookies.
  options.session.cookies.push_back(cookie("127.0.0.1", "bad", "1\tlocalhost"));
  EXPECT_FALSE(get(server.url("/file"), options));
  recorder = Recorder();
  EXPECT_FALSE(get(server.url("/away"), options));
  // After the redirect to the other host name, no cookie is sent at all.
  EXPECT_EQ(cookies.seen(),
            (std::vector<std::string>{"/file sid=abc", "/away sid=abc", "/elsewhere -"}));
}

TEST_F(CurlClient, TheSessionsUserAgentAndProxyAreUsed) {
  SeenHeaders agents;
  // The local server stands in for the proxy: it is asked for the whole address.
  server.on("http://files.example.invalid/report.pdf",
            agents.record("User-Agent", respond(200, "through the proxy")));
  shell::HttpClientOptions options;
  options.session.user_agent = "Harlune-Test/1.0";
  options.session.proxy_url = server.url("");
  EXPECT_FALSE(get("http://files.example.invalid/report.pdf", options));
  EXPECT_EQ(recorder.body, "through the proxy");
  EXPECT_EQ(agents.seen(),
            (std::vector<std::string>{"http://files.example.invalid/report.pdf Harlune-Test/1.0"}));
}

}  // namespace
