#include "app/invoke/web_download.h"

#include <optional>
#include <string>
#include <utility>

#include "app/invoke/download_report.h"
#include "app/invoke/download_steps.h"
#include "app/invoke/download_target.h"
#include "util/attachment_name.h"

namespace app {

namespace {

// Runs once the web view is done: publishes the complete file under its reserved name, or leaves
// nothing (dropping the target removes its part folder) before the failure is reported.
void finish(std::shared_ptr<DownloadTarget> target, util::Status fetched, DownloadReport& report) {
  util::Result<std::filesystem::path> saved = util::error(fetched ? "" : fetched.error());
  if (fetched) saved = target->publish();
  target.reset();
  if (!saved) return report.failed();
  report.saved(std::move(saved).value());
}

void start(shell::App& app, const std::shared_ptr<shell::WebDownload>& download) {
  // The report follows the environment's language: no page asked for this download in words.
  auto report = std::make_shared<DownloadReport>(app, std::nullopt);
  report->started();
  const std::string name = util::attachment_file_name(download->suggested_name(), download->url());
  auto path = downloads_path(app, name);
  auto target = path ? DownloadTarget::create_for_writer(*path)
                     : util::Result<DownloadTarget>(util::error(path.error()));
  if (!target) {
    download->cancel();
    report->failed();
    return;
  }
  auto held = std::make_shared<DownloadTarget>(std::move(*target));
  const auto writer_path = held->writer_path();
  // The callback is the target's only owner, so that the failure is reported after the part
  // folder is gone, even when the web view answers before this task has returned.
  download->write_to(
      writer_path,
      [&app, held = std::move(held), report](util::Status fetched) mutable {
        // Called on the main thread; moving the file is left to a worker.
        app.runtime().spawn([held = std::move(held), fetched = std::move(fetched),
                             report = std::move(report)]() mutable {
          finish(std::move(held), std::move(fetched), *report);
        });
      },
      [report](std::uint64_t received, std::optional<std::uint64_t> total) {
        report->progress(received, total);
      });
}

}  // namespace

void save_web_download(shell::App& app, std::shared_ptr<shell::WebDownload> download) {
  app.runtime().spawn([&app, download = std::move(download)] { start(app, download); });
}

}  // namespace app
