#pragma once
// Downloads that a web view starts by itself (an attachment, a type it cannot show) take the
// program's download path: the Downloads folder, a free name, a part entry that becomes the file
// only when it is complete, never replacing or removing an existing file, and the toasts.
#include <memory>

#include "shell/app.h"
#include "shell/web_download.h"

namespace app {

// The handler the shell calls on the main thread; the work runs as a runtime task.
void save_web_download(shell::App& app, std::shared_ptr<shell::WebDownload> download);

}  // namespace app
