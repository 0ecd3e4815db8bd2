// Downloads that the web view starts by itself, saved through the program's download path.
#include "app/invoke/web_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "fakes.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::content;
using testsupport::listing;

const std::string start = R"(window.__selo.toasts.show(message) {"message":"Start downloading~"})";
const std::string success =
    R"(window.__selo.toasts.show(message) {"message":"Download successful, saved to download directory~"})";
const std::string failure =
    R"(window.__selo.toasts.show(message) {"message":"Download failed, please check your network connection~"})";

// Stands in for the web view's download: records the program's answer.
class FakeWebDownload final : public shell::WebDownload {
 public:
  FakeWebDownload(std::string url, std::string suggested)
      : url_(std::move(url)), suggested_(std::move(suggested)) {}

  const std::string& url() const override { return url_; }
  const std::string& suggested_name() const override { return suggested_; }
  void write_to(fs::path path, std::function<void(util::Status)> finished,
                shell::DownloadProgressHandler progress) override {
    written_to = std::move(path);
    this->progress = std::move(progress);
    this->finished = std::move(finished);
    answer_.set_value(true);
  }
  void cancel() override { answer_.set_value(false); }

  // True when the program let the download write, false when it cancelled it.
  bool wait_for_answer() {
    auto answered = answer_.get_future();
    EXPECT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    return answered.get();
  }
  // What the web view does: creates the file, writes beside it, moves that over it.
  void write(const std::string& text) {
    std::ofstream(written_to) << "";
    std::ofstream(written_to.string() + ".wkdownload") << text;
    fs::rename(written_to.string() + ".wkdownload", written_to);
  }

  fs::path written_to;
  std::function<void(util::Status)> finished;
  shell::DownloadProgressHandler progress;

 private:
  std::string url_;
  std::string suggested_;
  std::promise<bool> answer_;
};

class WebDownload : public testing::Test {
 protected:
  WebDownload() {
    app.downloads = dir / "Downloads";
    fs::create_directory(app.downloads);
    std::ofstream(app.downloads / "x") << "kept";
  }

  std::shared_ptr<FakeWebDownload> start_download(const std::string& suggested) {
    auto download =
        std::make_shared<FakeWebDownload>("https://jobs.example.org/files/cv.pdf", suggested);
    app::save_web_download(app, download);
    return download;
  }

  testsupport::ScratchDir dir;
  fakes::FakeApp app;
  std::shared_ptr<fakes::FakeWindow> window = app.add_window("selo");
};

TEST_F(WebDownload, ANameThatClimbsOutIsSavedInsideDownloadsBesideTheExistingFile) {
  auto download = start_download("../x");
  ASSERT_TRUE(download->wait_for_answer());
  EXPECT_EQ(download->written_to, app.downloads / "x-1.part" / "file");
  download->write("new");
  download->finished({});
  ASSERT_TRUE(window->wait_for_page_calls(2));
  EXPECT_EQ(window->page_calls, (std::vector<std::string>{start, success}));
  EXPECT_EQ(content(app.downloads / "x"), "kept");
  EXPECT_EQ(content(app.downloads / "x-1"), "new");
  EXPECT_EQ(listing(app.downloads), (std::set<std::string>{"x", "x-1"}));
  EXPECT_TRUE(listing(dir.path()).contains("Downloads"));
}

TEST_F(WebDownload, AFailedDownloadLeavesNothingAndShowsTheFailureToast) {
  auto download = start_download("report.pdf");
  ASSERT_TRUE(download->wait_for_answer());
  std::ofstream(download->written_to) << "half";
  download->finished(util::error("Connection reset"));
  ASSERT_TRUE(window->wait_for_page_calls(2));
  EXPECT_EQ(window->page_calls, (std::vector<std::string>{start, failure}));
  EXPECT_EQ(listing(app.downloads), (std::set<std::string>{"x"}));
}

TEST_F(WebDownload, AMissingDownloadsFolderIsCreated) {
  app.downloads = dir / "new home" / "Downloads";
  auto download = start_download("");
  ASSERT_TRUE(download->wait_for_answer());
  download->write("cv");
  download->finished({});
  ASSERT_TRUE(window->wait_for_page_calls(2));
  EXPECT_EQ(content(app.downloads / "cv.pdf"), "cv");
}

TEST_F(WebDownload, ADownloadsFolderThatCannotBeMadeCancelsTheDownload) {
  std::ofstream(dir / "a file") << "";
  app.downloads = dir / "a file" / "Downloads";
  auto download = start_download("report.pdf");
  EXPECT_FALSE(download->wait_for_answer());
  ASSERT_TRUE(window->wait_for_page_calls(2));
  EXPECT_EQ(window->page_calls, (std::vector<std::string>{start, failure}));
}

}  // namespace
