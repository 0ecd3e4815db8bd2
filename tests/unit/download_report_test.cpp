/*
 * Covers download reporting: the progress text for bytes received so far, the pace at which
 * progress reports are allowed, the toasts a real slow download produces, and the tokens that let
 * a saved file be shown in its folder. The slow-download test parses FakeWindow's recorded page
 * calls into a body and JSON arguments and checks the toast sequence in order. SavedDownloads,
 * when managed by the app, maps each saved path to a token and keeps only the newest max_kept
 * entries.
 */
#include "app/invoke/download_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/invoke/commands.h"
#include "app/invoke/saved_downloads.h"
#include "fakes.h"
#include "local_http_server.h"
#include "scratch_dir.h"

namespace {

using namespace std::chrono_literals;
using app::ProgressPace;
using testsupport::http_head;
using testsupport::HttpConnection;

TEST(DownloadReport, TextGivesThePercentageOrTheBytesSoFar) {
  struct Case {
    std::uint64_t received;
    std::optional<std::uint64_t> total;
    const char* language;
    const char* text;
  };
  // A known total gives a percentage rounded down (199 of 200 is 99%). Without one, decimal units
  // apply: 3'400'000 gives 3.4 MB, and TB is the largest unit, so 5×10^15 gives 5000.0 TB.
  const Case cases[] = {
      {0, 200, "en-US", "Downloading… 0%"},
      {199, 200, "en-US", "Downloading… 99%"},
      {200, 200, "en-US", "Downloading… 100%"},
      {512, std::nullopt, "en-US", "Downloading… 512 B"},
      {3'400'000, std::nullopt, "en-US", "Downloading… 3.4 MB"},
      {5'000'000'000'000'000, std::nullopt, "en-US", "Downloading… 5000.0 TB"},
      // A stated size of nothing, or one the body outgrew, says nothing about the end.
      {1500, 0, "en-US", "Downloading… 1.5 KB"},
      {1500, 1000, "en-US", "Downloading… 1.5 KB"},
      // Percentages of files beyond 4 GiB do not overflow.
      {6'000'000'000, 12'000'000'000, "en-US", "Downloading… 50%"},
      {50, 100, "zh-CN", "下载中… 50%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::download_progress_text(c.received, c.total, std::string(c.language)), c.text)
        << c.received;
  }
}

TEST(DownloadReport, ReportsStartAfterASecondAndComeAtMostFourTimesASecond) {
  const auto start = ProgressPace::Clock::time_point();
  ProgressPace pace(start);
  // (milliseconds since the start, whether a report then is shown)
  const std::pair<int, bool> reports[] = {{0, false},    {500, false},  {999, false}, {1000, true},
                                          {1100, false}, {1249, false}, {1250, true}, {1251, false},
                                          {5000, true},  {5001, false}, {5250, true}};
  EXPECT_FALSE(pace.shown_any());
  for (const auto& [at, shown] : reports) {
    EXPECT_EQ(pace.due(start + std::chrono::milliseconds(at)), shown) << at;
  }
  EXPECT_TRUE(pace.shown_any());
}

// A slow body (about 1.4 s) between the start and success toasts: a few progress toasts updated in
// place with the same key, taken away before the success toast, which offers the saved file.
TEST(DownloadReport, ASlowDownloadShowsProgressThenOffersTheFile) {
  testsupport::ScratchDir dir;
  testsupport::LocalHttpServer server;
  fakes::FakeApp app;
  app.downloads = dir.path();
  app.manage(std::make_shared<app::SavedDownloads>());
  auto window = app.add_window("selo");
  server.on("/slow", [](HttpConnection& c) {
    // Fourteen 100-byte pieces 100 ms apart take about 1.4 s.
    c.send(http_head(200, 14 * 100));
    for (int i = 0; i < 14; ++i) {
      std::this_thread::sleep_for(100ms);
      if (!c.send(std::string(100, 'x'))) return;
    }
  });
  ASSERT_TRUE(app::download_file(app, {server.url("/slow"), "slow.bin", "en-US"}));

  // Each call as its body and its arguments.
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  for (const std::string& call : window->page_calls) {
    // Splits each recorded call at " {" into the script body and its JSON arguments.
    const auto split = call.find(" {");
    calls.emplace_back(call.substr(0, split), nlohmann::json::parse(call.substr(split + 1)));
  }
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls.front().first, "window.__selo.toasts.show(message)");
  EXPECT_EQ(calls.front().second["message"], "Start downloading~");
  // Everything between the start toast and the last three calls (endProgress, success, offer) is
  // progress. At most three fit after the first second of a 1.4 s body.
  const std::vector progress(calls.begin() + 1, calls.end() - 3);
  ASSERT_FALSE(progress.empty());
  EXPECT_LE(progress.size(), 3u);
  const auto key = progress.front().second["key"];
  EXPECT_TRUE(key.get<std::string>().starts_with("download-")) << key;
  for (const auto& [body, arguments] : progress) {
    EXPECT_EQ(body, "window.__selo.toasts.showProgress(key, message)");
    EXPECT_EQ(arguments["key"], key);
    EXPECT_TRUE(arguments["message"].get<std::string>().ends_with("%")) << arguments;
  }
  EXPECT_EQ(calls.end()[-3].first, "window.__selo.toasts.endProgress(key)");
  EXPECT_EQ(calls.end()[-3].second, nlohmann::json({{"key", key}}));
  EXPECT_EQ(calls.end()[-2].second["message"], "Download successful, saved to download directory~");
  const auto& [offer, offered] = calls.back();
  EXPECT_EQ(offer, "window.__selo.toasts.offerShowInFolder(label, token)");
  EXPECT_EQ(offered["label"], "Show in folder");

  const std::string token = offered["token"];
  // The token is 32 characters.
  EXPECT_EQ(token.size(), 32u);
  // The token resolves to the saved path, which the fake app records as shown.
  ASSERT_TRUE(app::show_download_in_folder(app, token));
  EXPECT_EQ(app.shown_in_folder, (std::vector<std::filesystem::path>{dir / "slow.bin"}));
}

TEST(DownloadReport, OnlyTheLatestSavedFilesCanBeShownAndOnlyByTheirToken) {
  fakes::FakeApp app;
  // Without a managed SavedDownloads, every token is unknown.
  EXPECT_EQ(app::show_download_in_folder(app, "anything").error(), "Unknown download");
  auto saved = std::make_shared<app::SavedDownloads>();
  app.manage(saved);
  const std::string first = saved->add("/downloads/first.pdf");
  std::string last;
  // Adding max_kept more files evicts the first, whose token is then unknown.
  for (std::size_t i = 1; i <= app::SavedDownloads::max_kept; ++i)
    last = saved->add("/downloads/" + std::to_string(i));
  EXPECT_NE(first, last);
  EXPECT_EQ(app::show_download_in_folder(app, first).error(), "Unknown download");
  EXPECT_EQ(app::show_download_in_folder(app, "").error(), "Unknown download");
  // A saved path is not accepted in place of its token.
  EXPECT_EQ(app::show_download_in_folder(app, "/downloads/first.pdf").error(), "Unknown download");
  ASSERT_TRUE(app::show_download_in_folder(app, last));
  EXPECT_EQ(app.shown_in_folder,
            (std::vector<std::filesystem::path>{"/downloads/" +
                                                std::to_string(app::SavedDownloads::max_kept)}));
}

}  // namespace
