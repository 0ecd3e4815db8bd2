#pragma once
// The web views' own downloads (attachments, types a web view cannot show) go to the program's
// handler, which decides where the file goes; WebKit never picks a place by itself.
#include <webkit2/webkit2.h>

#include "shell/app.h"
#include "shell/web_download.h"

namespace shell::gtk {

// Hands every download that a web view of `context` starts to `handler`, on the main thread, once
// the response has arrived and before anything is written. Without a handler they are cancelled.
void follow_web_downloads(WebKitWebContext* context, App& app, WebDownloadHandler handler);

}  // namespace shell::gtk
