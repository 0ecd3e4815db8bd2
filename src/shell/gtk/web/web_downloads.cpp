/*
 * Hands each download started in a web context to the program's handler as a WebDownload, and
 * WebKit's download waits until the handler calls write_to or cancel. answered_ lets only the
 * first of those two calls act, and the WebKit work is posted to the main thread. For write_to,
 * one Outcome shared by three signal handlers adds up the bytes received, reports progress, keeps
 * the failure message and reports the status once. A GtkWebDownload destroyed without an answer
 * cancels its download.
 */
#include "shell/gtk/web/web_downloads.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_thread.h"

namespace shell::gtk {

namespace {

struct Follower {
  App& app;
  // May be empty, in which case every download is cancelled as soon as it asks for a destination.
  WebDownloadHandler handler;
};

// What WebKit reports at the end: "failed" (with its error) comes before "finished".
struct Outcome {
  // Runs at most once, since on_finished empties it before calling it.
  std::function<void(util::Status)> finished;
  std::optional<std::string> failure;
  DownloadProgressHandler progress;
  std::uint64_t received = 0;
};

using SharedOutcome = std::shared_ptr<Outcome>;

void on_failed(WebKitDownload*, GError* error, gpointer data) {
  (*static_cast<SharedOutcome*>(data))->failure = error->message;
}

void on_received_data(WebKitDownload* download, guint64 length, gpointer data) {
  Outcome& outcome = **static_cast<SharedOutcome*>(data);
  outcome.received += length;
  if (!outcome.progress) return;
  WebKitURIResponse* response = webkit_download_get_response(download);
  // A content length of 0 counts as unknown. Example: three 4096-byte pieces with a length of
  // 12288 report 4096, 8192 and 12288 of 12288; with no length they report the same counts against
  // nullopt.
  const guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  outcome.progress(outcome.received,
                   total > 0 ? std::optional<std::uint64_t>(total) : std::nullopt);
}

void on_finished(WebKitDownload*, gpointer data) {
  Outcome& outcome = **static_cast<SharedOutcome*>(data);
  if (!outcome.finished) return;
  auto finished = std::exchange(outcome.finished, nullptr);
  finished(outcome.failure ? util::Status(util::error(*outcome.failure)) : util::Status());
}

// Each connection owns a copy of the shared pointer, deleted with its closure, so the Outcome
// lives as long as any of the three connections.
void connect_outcome(WebKitDownload* download, const char* signal, GCallback callback,
                     const SharedOutcome& outcome) {
  g_signal_connect_data(
      download, signal, callback, new SharedOutcome(outcome),
      [](gpointer data, GClosure*) { delete static_cast<SharedOutcome*>(data); }, GConnectFlags{});
}

class GtkWebDownload final : public WebDownload {
 public:
  GtkWebDownload(GObjectPtr<WebKitDownload> download, std::string url, std::string suggested)
      : download_(std::move(download)), url_(std::move(url)), suggested_(std::move(suggested)) {}

  // Reads answered_ at destruction and moves the download reference into the posted task, so the
  // last release happens on the main thread.
  ~GtkWebDownload() override {
    // WebKit's objects are used and released on the main thread only.
    post_to_main([download = std::move(download_), answered = answered_.load()] {
      if (!answered) webkit_download_cancel(download.get());
    });
  }

  const std::string& url() const override { return url_; }
  const std::string& suggested_name() const override { return suggested_; }

  void write_to(std::filesystem::path path, std::function<void(util::Status)> finished,
                DownloadProgressHandler progress) override {
    // exchange returns the previous value, so only the first call of write_to or cancel goes on.
    // Example: cancel after write_to returns at once.
    if (answered_.exchange(true)) return;
    post_to_main([download = download_, path = std::move(path), finished = std::move(finished),
                  progress = std::move(progress)]() mutable {
      auto outcome = std::make_shared<Outcome>(
          Outcome{std::move(finished), std::nullopt, std::move(progress)});
      connect_outcome(download.get(), "received-data", G_CALLBACK(on_received_data), outcome);
      connect_outcome(download.get(), "failed", G_CALLBACK(on_failed), outcome);
      // The handlers are connected before the destination is set, and setting the destination is
      // what lets the waiting download go on.
      connect_outcome(download.get(), "finished", G_CALLBACK(on_finished), outcome);
      // WebKit creates the file exclusively and fails when it exists, instead of replacing it.
      webkit_download_set_allow_overwrite(download.get(), FALSE);
      webkit_download_set_destination(download.get(), path.c_str());
    });
  }

  void cancel() override {
    if (answered_.exchange(true)) return;
    post_to_main([download = download_] { webkit_download_cancel(download.get()); });
  }

 private:
  GObjectPtr<WebKitDownload> download_;
  std::string url_;
  std::string suggested_;
  // Atomic because write_to, cancel and the destructor can be called off the main thread; they
  // post WebKit calls rather than make them directly.
  std::atomic<bool> answered_ = false;
};

// Answering here, with TRUE, keeps WebKit's own choice (the Downloads folder, replacing what is
// there) from running; the download waits until the program sets a destination or cancels it.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto& follower = *static_cast<Follower*>(data);
  if (!follower.handler) {
    webkit_download_cancel(download);
    return TRUE;
  }
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  // A missing request, address or suggested name becomes an empty string.
  follower.handler(follower.app,
                   std::make_shared<GtkWebDownload>(GObjectPtr<WebKitDownload>::share(download),
                                                    uri != nullptr ? uri : "",
                                                    suggested != nullptr ? suggested : ""));
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // The Follower is passed on without a copy; it lives as long as the context and its downloads.
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
}

}  // namespace

void follow_web_downloads(WebKitWebContext* context, App& app, WebDownloadHandler handler) {
  // The follower lives as long as the context, which outlives its downloads.
  g_signal_connect_data(
      context, "download-started", G_CALLBACK(on_download_started),
      new Follower{app, std::move(handler)},
      [](gpointer data, GClosure*) { delete static_cast<Follower*>(data); }, GConnectFlags{});
}

}  // namespace shell::gtk
