#pragma once
// A download that a web view starts by itself: a response marked as an attachment, or a page of a
// type it cannot show. The program decides where the file goes; the web view fetches the body with
// the page's own request and session (cookies, form data, blob addresses), which a second request
// could not repeat.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

namespace shell {

// The bytes received so far and the whole size when the response states it.
using DownloadProgressHandler =
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;

class WebDownload {
 public:
  virtual ~WebDownload() = default;

  virtual const std::string& url() const = 0;
  // The file name that the response or the address proposes: untrusted, possibly empty.
  virtual const std::string& suggested_name() const = 0;

  // Lets the download go on into `path`, which must not exist yet: the web view creates it and may
  // create and remove files of its own beside it. `finished` is called once, on the main thread,
  // when the body is complete, or with the web view's error text when it failed; `progress` on the
  // main thread as the bytes arrive. Any thread.
  virtual void write_to(std::filesystem::path path, std::function<void(util::Status)> finished,
                        DownloadProgressHandler progress) = 0;
  // Stops the download; nothing is written. A download dropped without an answer is cancelled.
  // Any thread.
  virtual void cancel() = 0;
};

class App;
// Called on the main thread for every download a web view starts; it answers with write_to or
// cancel, at once or later. Without a handler, every such download is cancelled.
using WebDownloadHandler = std::function<void(App& app, std::shared_ptr<WebDownload> download)>;

}  // namespace shell
