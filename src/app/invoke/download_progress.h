#pragma once
// The progress of a download that takes a while, shown in a toast of the main window's page that
// is updated in place: the percentage when the size is known, else the bytes so far.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app.h"
#include "util/guarded.h"

namespace app {

// "Downloading… 42%", or "Downloading… 3.4 MB" without a size; Chinese for a Chinese language tag
// (the same choice as the other download toasts).
std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total,
                                   const std::optional<std::string>& language);

// When a report is shown: not during the first second (most downloads are over by then), and then
// at most every quarter of a second.
class ProgressPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto quiet_start = std::chrono::seconds(1);
  static constexpr auto interval = std::chrono::milliseconds(250);

  explicit ProgressPace(Clock::time_point start) : start_(start) {}
  // True when a report made now is to be shown; counts it as shown.
  bool due(Clock::time_point now);
  bool shown_any() const { return last_.has_value(); }

 private:
  Clock::time_point start_;
  std::optional<Clock::time_point> last_;
};

// One download's progress toast. Any thread.
class DownloadProgress {
 public:
  DownloadProgress(shell::App& app, std::optional<std::string> language);
  ~DownloadProgress() { end(); }
  DownloadProgress(const DownloadProgress&) = delete;
  DownloadProgress& operator=(const DownloadProgress&) = delete;

  void update(std::uint64_t received, std::optional<std::uint64_t> total);
  // Takes the progress toast off the page if one was shown; later updates show nothing.
  void end();

 private:
  struct State {
    ProgressPace pace;
    bool ended = false;
  };

  shell::App& app_;
  std::optional<std::string> language_;
  std::string key_;
  util::Guarded<State> state_;
};

}  // namespace app
