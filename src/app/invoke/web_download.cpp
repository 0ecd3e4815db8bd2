#include "app/invoke/web_download.h"

#include <optional>
#include <string>
#include <utility>

#include "app/invoke/download_progress.h"
#include "app/invoke/download_steps.h"
#include "app/invoke/download_target.h"
#include "app/invoke/saved_downloads.h"
#include "util/attachment_name.h"

namespace app {

namespace {

using util::DownloadMessageKind;

// The toasts follow the environment's language: no page asked for this download in words.
void toast(shell::App& app, DownloadMessageKind kind) { download_toast(app, kind, std::nullopt); }

// Runs once the web view is done: publishes the complete file under its reserved name, or leaves
// nothing (dropping the target removes its part folder).
void finish(shell::App& app, std::shared_ptr<DownloadTarget> target, util::Status fetched) {
  util::Result<std::filesystem::path> saved = util::error(fetched ? "" : fetched.error());
  if (fetched) saved = target->publish();
  target.reset();
  if (!saved) return toast(app, DownloadMessageKind::Failure);
  toast(app, DownloadMessageKind::Success);
  offer_saved_download(app, std::move(saved).value(), std::nullopt);
}

void start(shell::App& app, const std::shared_ptr<shell::WebDownload>& download) {
  toast(app, DownloadMessageKind::Start);
  const std::string name = util::attachment_file_name(download->suggested_name(), download->url());
  auto path = downloads_path(app, name);
  auto target = path ? DownloadTarget::create_for_writer(*path)
                     : util::Result<DownloadTarget>(util::error(path.error()));
  if (!target) {
    download->cancel();
    toast(app, DownloadMessageKind::Failure);
    return;
  }
  auto held = std::make_shared<DownloadTarget>(std::move(*target));
  const auto writer_path = held->writer_path();
  // The callback is the target's only owner, so that the failure toast comes after the part
  // folder is gone, even when the web view answers before this task has returned.
  auto progress = std::make_shared<DownloadProgress>(app, std::nullopt);
  download->write_to(
      writer_path,
      [&app, held = std::move(held), progress](util::Status fetched) mutable {
        // The progress toast goes before the outcome's toast comes.
        progress->end();
        // Called on the main thread; moving the file is left to a worker.
        app.runtime().spawn([&app, held = std::move(held), fetched = std::move(fetched)]() mutable {
          finish(app, std::move(held), std::move(fetched));
        });
      },
      [progress](std::uint64_t received, std::optional<std::uint64_t> total) {
        progress->update(received, total);
      });
}

}  // namespace

void save_web_download(shell::App& app, std::shared_ptr<shell::WebDownload> download) {
  app.runtime().spawn([&app, download = std::move(download)] { start(app, download); });
}

}  // namespace app
