#pragma once
// What the person is told of one download, in toasts of the main window's page: that it started,
// its progress while it takes a while, how it ended and, once the file is saved, the offer to show
// it in its folder. Every kind of download reports through it, and it owns the texts, Chinese for a
// Chinese language tag and English otherwise (util::messages_in_chinese).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/app.h"
#include "util/guarded.h"

namespace app {

enum class DownloadOutcome { Start, Success, Failure };

// The start, success or failure text.
std::string download_outcome_text(DownloadOutcome outcome,
                                  const std::optional<std::string>& language);

// "Downloading… 42%", or "Downloading… 3.4 MB" without a size.
std::string download_progress_text(std::uint64_t received, std::optional<std::uint64_t> total,
                                   const std::optional<std::string>& language);

// When a progress report is shown: not during the first second (most downloads are over by then),
// and then at most every quarter of a second.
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

// One download's report, in the language of the tag or, without one, of the environment. Any
// thread. The progress toast, when one was shown, is taken away before the outcome's toast comes,
// and no progress is shown after the outcome.
class DownloadReport {
 public:
  DownloadReport(shell::App& app, std::optional<std::string> language);
  ~DownloadReport() { end_progress(); }
  DownloadReport(const DownloadReport&) = delete;
  DownloadReport& operator=(const DownloadReport&) = delete;

  void started();
  void progress(std::uint64_t received, std::optional<std::uint64_t> total);
  void failed();
  // The success toast, which offers to show the file in its folder (when the application keeps
  // its saved downloads, app::SavedDownloads).
  void saved(std::filesystem::path file);

 private:
  struct State {
    ProgressPace pace;
    bool ended = false;
  };

  void end_progress();

  shell::App& app_;
  std::optional<std::string> language_;
  std::string key_;
  util::Guarded<State> state_;
};

}  // namespace app
