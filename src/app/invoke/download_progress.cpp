/*
 * Text and pacing of one download's progress toast. Each update passes a ProgressPace, kept with
 * an ended flag behind one lock, and only the updates it lets through show a toast under this
 * download's key, replacing the last one in place. end, which the destructor also runs, stops
 * further updates and removes the toast only if one was shown.
 */
#include "app/invoke/download_progress.h"

#include <atomic>
#include <cstdio>

#include "util/message_language.h"
#include "util/toast.h"

namespace app {

namespace {

// Divides by 1000 until the value is under 1000 or the unit is TB. For example, 3,400,000 bytes
// gives "3.4 MB" with one decimal, and 999 gives "999 B" with none.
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

// The atomic count gives each download its own key, "download-1", "download-2" and so on, even
// across threads.
std::string next_key() {
  static std::atomic<std::uint64_t> count = 0;
  return "download-" + std::to_string(++count);
}

}  // namespace

std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total,
                                   const std::optional<std::string>& language) {
  const std::string lead = util::messages_in_chinese(language) ? "下载中… " : "Downloading… ";
  // Without a size, with a zero size, or with more bytes than announced, it falls back to the byte
  // count. Otherwise 42 of 100 gives "42%".
  if (!total || *total == 0 || received > *total) return lead + size_text(received);
  return lead + std::to_string(received * 100 / *total) + "%";
}

bool ProgressPace::due(Clock::time_point now) {
  if (now - start_ < quiet_start) return false;
  if (last_ && now - *last_ < interval) return false;
  last_ = now;
  return true;
}

DownloadProgress::DownloadProgress(shell::App& app, std::optional<std::string> language)
    : app_(app),
      language_(std::move(language)),
      key_(next_key()),
      state_(State{ProgressPace(ProgressPace::Clock::now())}) {}

void DownloadProgress::update(std::uint64_t received, std::optional<std::uint64_t> total) {
  // The toast is queued under the lock, so that it never comes after the end's removal.
  state_.with([&](State& state) {
    if (state.ended || !state.pace.due(ProgressPace::Clock::now())) return;
    util::show_progress_toast(app_, key_, download_progress_text(received, total, language_));
  });
}

void DownloadProgress::end() {
  state_.with([&](State& state) {
    if (state.ended) return;
    state.ended = true;
    if (state.pace.shown_any()) util::end_progress_toast(app_, key_);
  });
}

}  // namespace app
