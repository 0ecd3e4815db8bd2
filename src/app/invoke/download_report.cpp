/*
 * Builds the download toasts' texts from paired English and Chinese strings and puts them in
 * order. started shows the start toast. progress passes each report through a ProgressPace, under
 * the same lock as the ended flag. failed and saved first end the progress toast, then show the
 * outcome. The destructor ends progress too, so a report dropped without an outcome still removes
 * its progress toast.
 */
#include "app/invoke/download_report.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string_view>

#include "app/invoke/saved_downloads.h"
#include "app/page_toasts.h"
#include "util/message_language.h"

namespace app {

namespace {

struct Texts {
  std::string_view english;
  std::string_view chinese;
};

std::string_view in_language(const Texts& texts, const std::optional<std::string>& language) {
  return util::messages_in_chinese(language) ? texts.chinese : texts.english;
}

// Indexed by DownloadOutcome.
constexpr std::array<Texts, 3> outcome_texts{{
    {"Start downloading~", "开始下载中~"},
    {"Download successful, saved to download directory~", "下载成功，已保存到下载目录~"},
    {"Download failed, please check your network connection~", "下载失败，请检查你的网络连接~"},
}};
constexpr Texts progress_lead{"Downloading… ", "下载中… "};
constexpr Texts show_in_folder{"Show in folder", "在文件夹中显示"};

std::string size_text(std::uint64_t bytes) {
  constexpr const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1000 && unit + 1 < std::size(units)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
  return text;
}

std::string next_key() {
  static std::atomic<std::uint64_t> count = 0;
  return "download-" + std::to_string(++count);
}

}  // namespace

std::string download_outcome_text(DownloadOutcome outcome,
                                  const std::optional<std::string>& language) {
  // The enum's value is used as the index, so Start, Success and Failure must stay in the same
  // order as the entries of outcome_texts.
  return std::string(in_language(outcome_texts[static_cast<std::size_t>(outcome)], language));
}

std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total,
                                   const std::optional<std::string>& language) {
  const std::string lead(in_language(progress_lead, language));
  if (!total || *total == 0 || received > *total) return lead + size_text(received);
  return lead + std::to_string(received * 100 / *total) + "%";
}

// With the start at 0 s, a report at 0.5 s is held back, one at exactly 1 s is shown and recorded,
// one at 1.1 s is held back, and one at 1.25 s is shown again.
bool ProgressPace::due(Clock::time_point now) {
  if (now - start_ < quiet_start) return false;
  if (last_ && now - *last_ < interval) return false;
  last_ = now;
  return true;
}

DownloadReport::DownloadReport(shell::App& app, std::optional<std::string> language)
    : app_(app),
      language_(std::move(language)),
      key_(next_key()),
      state_(State{ProgressPace(ProgressPace::Clock::now())}) {}

void DownloadReport::started() {
  show_toast(app_, download_outcome_text(DownloadOutcome::Start, language_));
}

void DownloadReport::progress(std::uint64_t received, std::optional<std::uint64_t> total) {
  // The toast is queued under the lock, so that it never comes after the end's removal.
  state_.with([&](State& state) {
    if (state.ended || !state.pace.due(ProgressPace::Clock::now())) return;
    show_progress_toast(app_, key_, download_progress_text(received, total, language_));
  });
}

void DownloadReport::end_progress() {
  state_.with([&](State& state) {
    // The flag is set under the same lock that progress takes, so a progress call that runs
    // afterwards returns without queuing a toast, and a second call here does nothing.
    if (state.ended) return;
    state.ended = true;
    if (state.pace.shown_any()) end_progress_toast(app_, key_);
  });
}

void DownloadReport::failed() {
  end_progress();
  show_toast(app_, download_outcome_text(DownloadOutcome::Failure, language_));
}

void DownloadReport::saved(std::filesystem::path file) {
  end_progress();
  show_toast(app_, download_outcome_text(DownloadOutcome::Success, language_));
  // Only when the application holds a SavedDownloads state is the file added to it and the
  // show-in-folder offer made with what add returns.
  if (auto downloads = app_.state<SavedDownloads>())
    offer_show_in_folder(app_, in_language(show_in_folder, language_),
                         downloads->add(std::move(file)));
}

}  // namespace app
