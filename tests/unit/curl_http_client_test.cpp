#include <gtest/gtest.h>

#include <chrono>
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
  util::Status on_head(const shell::HttpHead& head) override {
    EXPECT_FALSE(status) << "a second head";
    EXPECT_TRUE(body.empty()) << "the head after body bytes";
    status = head.status;
    if (refuse_head) return util::error("head refused");
    return {};
  }
  util::Status on_chunk(std::span<const std::byte> chunk) override {
    EXPECT_TRUE(status) << "body bytes before the head";
    body.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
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
  for (int i = 0; body.size() < 3 * 1024 * 1024; ++i) body += std::to_string(i) + ",";
  return body;
}

TEST_F(CurlClient, DeliversTheHeadThenTheWholeBodyInOrder) {
  const std::string body = trickled_body();
  server.on("/file", [body](HttpConnection& c) {
    c.send(http_head(200, body.size()));
    for (std::size_t at = 0; at < body.size(); at += 256 * 1024) {
      c.send(std::string_view(body).substr(at, 256 * 1024));
      std::this_thread::sleep_for(5ms);
    }
  });
  EXPECT_FALSE(get(server.url("/file")));
  EXPECT_EQ(recorder.status, 200);
  EXPECT_EQ(recorder.body, body);
  EXPECT_GT(recorder.chunks, 1);
}

TEST_F(CurlClient, AnEmptyBodyStillDeliversTheHead) {
  server.on("/empty", respond(200, ""));
  EXPECT_FALSE(get(server.url("/empty")));
  EXPECT_EQ(recorder.status, 200);
  EXPECT_EQ(recorder.chunks, 0);
}

TEST_F(CurlClient, ErrorStatusesAreForTheReceiverToJudge) {
  server.on("/missing", respond(404, "<html>gone</html>"));
  EXPECT_FALSE(get(server.url("/missing")));
  EXPECT_EQ(recorder.status, 404);
  EXPECT_EQ(recorder.body, "<html>gone</html>");
}

TEST_F(CurlClient, FollowsRedirectsAndDeliversOnlyTheFinalResponse) {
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
  const std::string url = given.starts_with("/")   ? server.url(given)
                          : given == "unreachable" ? testsupport::unreachable_url()
                                                   : given;
  const auto failure = get(url);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::NoResponse);
  EXPECT_NE(failure->text.find(GetParam().text_part), std::string::npos) << failure->text;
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
  server.on("/cut",
            [](HttpConnection& c) { c.send(http_head(200, 100000) + std::string(1000, 'x')); });
  const auto failure = get(server.url("/cut"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::BrokenBody);
  EXPECT_EQ(recorder.status, 200);
  EXPECT_EQ(recorder.body, std::string(1000, 'x'));
}

TEST_F(CurlClient, AStalledBodyFailsOnceNothingMovesForTheStallTimeout) {
  auto gate = server.gate();
  server.on("/stall", [gate](HttpConnection& c) {
    c.send(http_head(200, 100000) + "x");
    gate->wait();
  });
  const auto failure = get(server.url("/stall"), {.stall_timeout = 1s});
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
  EXPECT_EQ(failure->text, "head refused");
  EXPECT_TRUE(recorder.body.empty());

  recorder = Recorder();
  recorder.refuse_chunk = 1;
  failure = get(server.url("/file"));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, HttpFailureKind::Stopped);
  EXPECT_EQ(failure->text, "chunk refused");
  EXPECT_EQ(recorder.chunks, 1);
}

}  // namespace
