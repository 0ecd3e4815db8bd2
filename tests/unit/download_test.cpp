/*
 * Tests the two download commands end to end against a local HTTP server and a fake application.
 * download_file fetches a URL with the main window's session and saves the body.
 * download_file_by_binary saves bytes the page provides. Both find the window labelled 'selo',
 * show a start toast on it, write into the downloads folder through a part file, and end with a
 * success or failure toast. Each test therefore checks the page calls recorded on the window, the
 * returned status text and the folder listing.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/invoke/commands.h"
#include "fakes.h"
#include "local_http_server.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::http_head;
using testsupport::HttpConnection;
using testsupport::respond;
using namespace std::chrono_literals;

// The exact page calls the main window must receive for the English texts.
const std::string start = R"(window.__selo.toasts.show(message) {"message":"Start downloading~"})";
const std::string success =
    R"(window.__selo.toasts.show(message) {"message":"Download successful, saved to download directory~"})";
const std::string failure =
    R"(window.__selo.toasts.show(message) {"message":"Download failed, please check your network connection~"})";
using Toasts = std::vector<std::string>;

using testsupport::content;
using testsupport::listing;

// Downloads into a scratch folder that already holds a file and a subfolder, from a local server.
class Download : public testing::Test {
 protected:
  // keep.txt and sub let every test check that existing entries survive. /cut announces a 1 MiB
  // body but sends only 4096 bytes, so the client fails in the middle of the body.
  Download() {
    app.downloads = dir.path();
    std::ofstream(dir / "keep.txt") << "keep";
    fs::create_directory(dir / "sub");
    server.on("/file", respond(200, "content"));
    server.on("/missing", respond(404, "<html>not here</html>"));
    server.on("/error", respond(500, "<html>broken</html>"));
    server.on("/cut",
              [](HttpConnection& c) { c.send(http_head(200, 1 << 20) + std::string(4096, 'x')); });
  }

  // "local:/path" is a path on the local server, "unreachable" a local port where nothing
  // listens; anything else is used as it stands.
  std::string url(const std::string& given) {
    // substr(6) strips 'local:', so 'local:/file' becomes the server's URL for '/file'.
    if (given.starts_with("local:")) return server.url(given.substr(6));
    return given == "unreachable" ? testsupport::unreachable_url() : given;
  }
  // The language defaults to 'en-US' so the toasts match the English constants above.
  util::Status fetch(const std::string& given_url, const std::string& filename,
                     std::optional<std::string> language = "en-US") {
    return app::download_file(app, {url(given_url), filename, std::move(language)});
  }
  util::Status save(const std::string& filename, const std::string& bytes,
                    std::optional<std::string> language = "en-US") {
    return app::download_file_by_binary(
        app,
        {filename, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), std::move(language)});
  }
  // The folder holds what it held before the test, untouched.
  void expect_folder_unchanged() {
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"keep.txt", "sub"}));
    EXPECT_EQ(content(dir / "keep.txt"), "keep");
  }

  testsupport::ScratchDir dir;
  testsupport::LocalHttpServer server;
  fakes::FakeApp app;
  // The commands look for this exact label; removing it leads to 'Window not found'.
  std::shared_ptr<fakes::FakeWindow> window = app.add_window("selo");
};

// The server returns the file only when both the cookie and the user agent from the window's
// session arrive, so any other body shows the session was not used. session_urls must hold exactly
// the requested URL.
TEST_F(Download, TheMainWindowsSessionGoesWithTheRequest) {
  window->session.user_agent = "Harlune-Test/1.0";
  shell::HttpCookie signed_in;
  signed_in.domain = "127.0.0.1";
  signed_in.name = "sid";
  signed_in.value = "signed-in";
  signed_in.http_only = true;
  window->session.cookies.push_back(signed_in);
  server.on("/private", [](HttpConnection& c) {
    const bool known =
        c.header("Cookie") == "sid=signed-in" && c.header("User-Agent") == "Harlune-Test/1.0";
    respond(200, known ? "the file" : "<html>sign in</html>")(c);
  });
  ASSERT_TRUE(fetch("local:/private", "cv.pdf"));
  EXPECT_EQ(content(dir / "cv.pdf"), "the file");
  EXPECT_EQ(window->session_urls, (std::vector<std::string>{server.url("/private")}));
}

TEST_F(Download, SavesTheBodyBetweenTheStartAndSuccessToasts) {
  ASSERT_TRUE(fetch("local:/file", "report.pdf"));
  EXPECT_EQ(content(dir / "report.pdf"), "content");
  EXPECT_EQ(window->page_calls, (Toasts{start, success}));
  EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"keep.txt", "sub", "report.pdf"}));
}

// The bytes contain a NUL and 0xFF, so the length is given explicitly. An empty body must still
// create an empty file, with its own start and success toasts.
TEST_F(Download, SavesBytesFromThePageBetweenTheStartAndSuccessToasts) {
  const std::string bytes("%PDF\0\xFF\x01", 7);
  ASSERT_TRUE(save("report.pdf", bytes));
  ASSERT_TRUE(save("empty.bin", ""));
  EXPECT_EQ(content(dir / "report.pdf"), bytes);
  EXPECT_TRUE(fs::exists(dir / "empty.bin"));
  EXPECT_EQ(fs::file_size(dir / "empty.bin"), 0u);
  EXPECT_EQ(window->page_calls, (Toasts{start, success, start, success}));
}

// A folder, a dangling symlink and an existing file all count as taken. Numbering continues across
// both commands: the fetch gets keep-1 and the save gets keep-2.
TEST_F(Download, ExistingEntriesKeepTheirNameAndContent) {
  fs::create_directory(dir / "data.csv");
  fs::create_symlink(dir / "nowhere", dir / "gone.txt");
  ASSERT_TRUE(fetch("local:/file", "keep.txt"));
  ASSERT_TRUE(save("keep.txt", "bytes"));
  ASSERT_TRUE(fetch("local:/file", "data.csv"));
  ASSERT_TRUE(save("gone.txt", "bytes"));
  EXPECT_EQ(content(dir / "keep.txt"), "keep");
  EXPECT_EQ(content(dir / "keep-1.txt"), "content");
  EXPECT_EQ(content(dir / "keep-2.txt"), "bytes");
  EXPECT_EQ(content(dir / "data-1.csv"), "content");
  EXPECT_EQ(content(dir / "gone-1.txt"), "bytes");
  EXPECT_TRUE(fs::is_symlink(dir / "gone.txt"));
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(Download, NamesMayPassThroughExistingSubfolders) {
  ASSERT_TRUE(fetch("local:/file", "sub/a.txt"));
  ASSERT_TRUE(save("sub/b.txt", "bytes"));
  EXPECT_EQ(content(dir / "sub" / "a.txt"), "content");
  EXPECT_EQ(content(dir / "sub" / "b.txt"), "bytes");
}

// The 302 gives a relative Location that must be followed. The 300000-byte body then arrives in
// ten 30000-byte pieces 20 ms apart, so the client must keep reading up to the announced length.
TEST_F(Download, RedirectsAndSlowBodiesAreSavedWhole) {
  const std::string body(300000, 's');
  server.on("/old", respond(302, "", "Location: /slow\r\n"));
  server.on("/slow", [body](HttpConnection& c) {
    c.send(http_head(200, body.size()));
    for (std::size_t at = 0; at < body.size(); at += 30000) {
      c.send(std::string_view(body).substr(at, 30000));
      std::this_thread::sleep_for(20ms);
    }
  });
  ASSERT_TRUE(fetch("local:/old", "slow.bin"));
  EXPECT_EQ(content(dir / "slow.bin"), body);
}

// The failing fetch shows that the failure toast follows the given language too.
TEST_F(Download, ToastsFollowTheGivenLanguage) {
  ASSERT_TRUE(fetch("local:/file", "a.txt", "zh-CN"));
  ASSERT_FALSE(fetch("local:/missing", "b.txt", "zh-CN"));
  EXPECT_EQ(
      window->page_calls,
      (Toasts{
          R"(window.__selo.toasts.show(message) {"message":"开始下载中~"})",
          R"(window.__selo.toasts.show(message) {"message":"下载成功，已保存到下载目录~"})",
          R"(window.__selo.toasts.show(message) {"message":"开始下载中~"})",
          R"(window.__selo.toasts.show(message) {"message":"下载失败，请检查你的网络连接~"})"}));
}

// Only the exact label counts: the window labelled 'selo-1' gets no toast, and no file is written.
TEST_F(Download, WithoutTheMainWindowNothingIsShownOrWritten) {
  app.windows_by_label.erase("selo");
  auto other = app.add_window("selo-1");
  auto fetched = fetch("local:/file", "report.pdf");
  auto saved = save("report.pdf", "bytes");
  ASSERT_FALSE(fetched);
  ASSERT_FALSE(saved);
  EXPECT_EQ(fetched.error(), "Window not found");
  EXPECT_EQ(saved.error(), "Window not found");
  EXPECT_TRUE(other->page_calls.empty());
  expect_folder_unchanged();
}

// The window exists here, so both commands show start and failure toasts. The folder error comes
// back prefixed with 'Failed to get download dir: '.
TEST_F(Download, AMissingDownloadsFolderIsAFailure) {
  app.download_dir_error = "no home folder";
  auto fetched = fetch("local:/file", "report.pdf");
  auto saved = save("report.pdf", "bytes");
  ASSERT_FALSE(fetched);
  ASSERT_FALSE(saved);
  EXPECT_EQ(fetched.error(), "Failed to get download dir: no home folder");
  EXPECT_EQ(saved.error(), "Failed to get download dir: no home folder");
  EXPECT_EQ(window->page_calls, (Toasts{start, failure, start, failure}));
}

struct NameCase {
  std::string name;
  std::string filename;
  // The file system's text; empty when the name is refused before the file system is asked.
  std::string fs_error;
};

class BadName : public Download, public testing::WithParamInterface<NameCase> {};

// '$DIR' is replaced by the scratch folder so the absolute case names the real keep.txt; substr(5)
// drops '$DIR/'. download_file prefixes file system errors with 'Failed to create file: ', while
// download_file_by_binary returns them bare. Path-rule refusals read the same for both commands.
TEST_P(BadName, IsRefusedByBothCommandsWithoutTouchingTheFolder) {
  const auto& c = GetParam();
  const std::string filename =
      c.filename.starts_with("$DIR") ? (dir / c.filename.substr(5)).string() : c.filename;
  auto fetched = fetch("local:/file", filename);
  auto saved = save(filename, "bytes");
  ASSERT_FALSE(fetched);
  ASSERT_FALSE(saved);
  EXPECT_EQ(fetched.error(),
            c.fs_error.empty() ? "Invalid output path" : "Failed to create file: " + c.fs_error);
  EXPECT_EQ(saved.error(), c.fs_error.empty() ? "Invalid output path" : c.fs_error);
  EXPECT_EQ(window->page_calls, (Toasts{start, failure, start, failure}));
  expect_folder_unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Names, BadName,
    testing::Values(NameCase{"absolute", "$DIR/keep.txt", ""},
                    NameCase{"climbing_out", "../keep.txt", ""},
                    NameCase{"climbing_out_and_back", "sub/../keep.txt", ""},
                    NameCase{"nul", std::string("keep.txt\0.sh", 12), ""},
                    NameCase{"empty", "", ""}, NameCase{"a_folder", "sub/", ""},
                    NameCase{"missing_subfolder", "none/a.txt", "No such file or directory"},
                    NameCase{"file_as_subfolder", "keep.txt/a.txt", "Not a directory"},
                    NameCase{"too_long", std::string(300, 'n') + ".pdf", "File name too long"}),
    [](const auto& test) { return test.param.name; });

struct UrlCase {
  std::string name;
  std::string url;
  std::string error;
  // The error text is the HTTP client's; only this part of it is fixed.
  bool exact = true;
};

class BadUrl : public Download, public testing::WithParamInterface<UrlCase> {};

// Every failure, whether from the URL check, the connection or the body, shows start then failure
// and must leave no keep-1.txt or part file behind.
TEST_P(BadUrl, FailsWithTheFailureToastAndLeavesNothing) {
  const auto& c = GetParam();
  auto fetched = fetch(c.url, "keep.txt");
  ASSERT_FALSE(fetched);
  if (c.exact) {
    EXPECT_EQ(fetched.error(), c.error);
  } else {
    EXPECT_TRUE(fetched.error().starts_with(c.error)) << fetched.error();
  }
  EXPECT_EQ(window->page_calls, (Toasts{start, failure}));
  expect_folder_unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Urls, BadUrl,
    testing::Values(
        UrlCase{"not_found", "local:/missing", "Server answered with HTTP status 404"},
        UrlCase{"server_error", "local:/error", "Server answered with HTTP status 500"},
        UrlCase{"relative", "/files/x.zip", "Invalid URL: not an absolute URL"},
        UrlCase{"relative_without_slash", "files/x.zip", "Invalid URL: not an absolute URL"},
        UrlCase{"other_scheme", "ftp://127.0.0.1/x.zip", "Unsupported URL scheme \"ftp\"", false},
        UrlCase{"blob", "blob:https://example.org/1", "Unsupported URL scheme \"blob\"", false},
        UrlCase{"unreachable", "unreachable", "Failed to connect", false},
        UrlCase{"broken_mid_body", "local:/cut", "Failed to get chunk: ", false}),
    [](const auto& test) { return test.param.name; });

// Waits for a state the test cannot be told about directly; gives up after a generous while so
// that a fault fails the test instead of hanging it.
template <class Check>
bool eventually(Check check) {
  // 3000 tries 10 ms apart give up after about 30 seconds.
  for (int i = 0; i < 3000; ++i) {
    if (check()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Each handler sends half of its 100000-byte body and then blocks on the shared gate, so both
// downloads hold part files at the same time. The second download runs in a separate FakeApp with
// its own window and shares only the folder.
TEST_F(Download, OverlappingDownloadsOfOneNameKeepBothFiles) {
  auto gate = server.gate();
  auto half_then_wait = [gate](std::string body) {
    return [gate, body](HttpConnection& c) {
      c.send(http_head(200, body.size()) + body.substr(0, body.size() / 2));
      gate->wait();
      c.send(body.substr(body.size() / 2));
    };
  };
  server.on("/a", half_then_wait(std::string(100000, 'a')));
  server.on("/b", half_then_wait(std::string(100000, 'b')));
  // Each with its own window, as two pages of the application would be.
  fakes::FakeApp other;
  other.downloads = dir.path();
  other.add_window("selo");

  std::thread first([&] { EXPECT_TRUE(fetch("local:/a", "report.pdf")); });
  std::thread second([&] {
    EXPECT_TRUE(app::download_file(other, {server.url("/b"), "report.pdf", "en"}));
  });
  // Both have chosen their names before either is complete.
  const bool both_started = eventually(
      [&] { return fs::exists(dir / "report.pdf.part") && fs::exists(dir / "report-1.pdf.part"); });
  // The gate is opened before the joins and the wait's result is asserted only afterwards. A
  // failed wait still releases the handlers, so the threads can end.
  gate->open();
  first.join();
  second.join();
  ASSERT_TRUE(both_started);

  EXPECT_EQ(listing(dir.path()),
            (std::set<std::string>{"keep.txt", "sub", "report.pdf", "report-1.pdf"}));
  // Which thread got which name depends on timing, so only the set of contents is compared.
  const std::set<std::string> contents{content(dir / "report.pdf"), content(dir / "report-1.pdf")};
  EXPECT_EQ(contents, (std::set<std::string>{std::string(100000, 'a'), std::string(100000, 'b')}));
}

// Bytes of a binary body: given in pieces, then ending as `outcome` says; it records whether the
// part file held the first piece while the body was still arriving.
class PiecesBytes final : public shell::PageBytes {
 public:
  PiecesBytes(std::vector<std::string> pieces, util::Status outcome, fs::path part)
      : pieces_(std::move(pieces)), outcome_(std::move(outcome)), part_(std::move(part)) {}
  // Reports a size of 0 whatever the pieces hold.
  std::uint64_t size() const override { return 0; }
  // Hands each piece to the sink and returns the sink's status as soon as it refuses one. After
  // each accepted piece it checks for the part file, so part_seen_ proves the bytes went through
  // the part file before the outcome was returned.
  util::Status receive(Sink sink) override {
    for (const std::string& piece : pieces_) {
      if (auto taken = sink(std::as_bytes(std::span(piece))); !taken) return taken;
      part_seen_ = part_seen_ || fs::exists(part_);
    }
    return outcome_;
  }
  bool part_seen_ = false;

 private:
  std::vector<std::string> pieces_;
  util::Status outcome_;
  fs::path part_;
};

TEST_F(Download, BinaryBodiesGoIntoThePartFileAndOnlyWholeOnesGetTheirName) {
  struct Case {
    const char* name;
    util::Status outcome;
  };
  // A default status means success. The second case fails after both pieces were accepted; its
  // error must be returned unchanged and leave neither a part file nor a final file.
  const Case cases[] = {{"whole", {}}, {"window closed", util::error("The window closed")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->page_calls.clear();
    auto body = std::make_shared<PiecesBytes>(std::vector<std::string>{"first ", "second"},
                                              c.outcome, dir / "page.bin.part");
    // The byte vector is empty because the body object supplies the bytes.
    auto saved = app::download_file_by_binary(app, {"page.bin", {}, "en-US", body});
    EXPECT_TRUE(body->part_seen_);
    if (c.outcome) {
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(content(dir / "page.bin"), "first second");
      EXPECT_EQ(window->page_calls, (Toasts{start, success}));
      fs::remove(dir / "page.bin");
    } else {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), c.outcome.error());
      EXPECT_EQ(window->page_calls, (Toasts{start, failure}));
    }
    expect_folder_unchanged();
  }
}

}  // namespace
