// The two download commands: a file fetched by URL and streamed to disk as it arrives, and a file
// whose bytes the page already holds. Both tell the person through a download report.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/invoke/commands.h"
#include "app/invoke/download_report.h"
#include "app/invoke/download_steps.h"
#include "app/invoke/download_target.h"
#include "app/invoke/page_session.h"
#include "shell/http_client.h"
#include "shell/url.h"
#include "util/main_window_label.h"

namespace app {

namespace {

// Runs the download between the report's start and its outcome.
template <class Work>
util::Status reported(shell::App& app, const std::optional<std::string>& language, Work work) {
  if (!app.window(util::main_window_label)) return util::error("Window not found");
  DownloadReport report(app, language);
  report.started();
  util::Result<std::filesystem::path> saved = work(report);
  if (!saved) {
    report.failed();
    return util::error(saved.error());
  }
  report.saved(std::move(saved).value());
  return {};
}

// Creates the file only once the head shows a response worth keeping, then writes each chunk as it
// arrives, so memory does not grow with the file.
class FileReceiver final : public shell::HttpReceiver {
 public:
  FileReceiver(const OutputPath& path, DownloadReport& report) : path_(path), report_(report) {}

  util::Status on_head(const shell::HttpHead& head) override {
    if (head.status >= 400) {
      return util::error("Server answered with HTTP status " + std::to_string(head.status));
    }
    total_ = head.content_length;
    auto target = DownloadTarget::create(path_);
    if (!target) return util::error("Failed to create file: " + target.error());
    target_.emplace(std::move(*target));
    return {};
  }

  util::Status on_chunk(std::span<const std::byte> chunk) override {
    if (auto written = target_->write(chunk); !written) {
      return util::error("Failed to write chunk: " + written.error());
    }
    received_ += chunk.size();
    report_.progress(received_, total_);
    return {};
  }

  // Set once the head was accepted.
  DownloadTarget& target() { return *target_; }

 private:
  const OutputPath& path_;
  DownloadReport& report_;
  std::optional<std::uint64_t> total_;
  std::uint64_t received_ = 0;
  std::optional<DownloadTarget> target_;
};

std::string failure_text(const shell::HttpFailure& failure) {
  switch (failure.kind) {
    case shell::HttpFailureKind::BrokenBody:
      return "Failed to get chunk: " + failure.text;
    case shell::HttpFailureKind::NoResponse:
    case shell::HttpFailureKind::Stopped:
      break;
  }
  return failure.text;
}

util::Result<std::filesystem::path> fetch(shell::App& app, const DownloadFileParams& params,
                                          DownloadReport& report) {
  auto path = downloads_path(app, params.filename);
  if (!path) return util::error(path.error());
  const auto url = shell::parse_url(params.url);
  if (!url) return util::error("Invalid URL: not an absolute URL");
  auto session = page_session(app, url->text);
  if (!session) return util::error("Failed to build client: " + session.error());
  // A client of its own per download: no connection is shared.
  auto client = shell::make_http_client(
      {.stall_timeout = shell::HttpClientOptions().stall_timeout, .session = std::move(*session)});
  if (!client) return util::error("Failed to build client: " + client.error());

  FileReceiver receiver(*path, report);
  const auto failure = (*client)->get(url->text, receiver);
  if (failure) return util::error(failure_text(*failure));
  auto saved = receiver.target().publish();
  if (!saved) return util::error("Failed to save file: " + saved.error());
  return saved;
}

util::Result<std::filesystem::path> save_bytes(shell::App& app,
                                               const BinaryDownloadParams& params) {
  auto path = downloads_path(app, params.filename);
  if (!path) return util::error(path.error());
  auto target = DownloadTarget::create(*path);
  if (!target) return util::error(target.error());
  // A binary body goes from the page's upload straight into the part file.
  const auto write = [&target](std::span<const std::byte> piece) { return target->write(piece); };
  auto written =
      params.body ? params.body->receive(write) : write(std::as_bytes(std::span(params.binary)));
  if (!written) return util::error(written.error());
  auto saved = target->publish();
  if (!saved) return util::error(saved.error());
  return saved;
}

}  // namespace

util::Status download_file(shell::App& app, DownloadFileParams params) {
  return reported(app, params.language,
                  [&](DownloadReport& report) { return fetch(app, params, report); });
}

util::Status download_file_by_binary(shell::App& app, BinaryDownloadParams params) {
  return reported(app, params.language, [&](DownloadReport&) { return save_bytes(app, params); });
}

}  // namespace app
