#pragma once
// How web views hand their frames to the window, chosen before the web engine starts.
#include <string>

namespace shell::gtk {

// Without a render node in the folder of DRM devices (no GPU that can draw), turns WebKit's DMA-BUF
// renderer off unless the user set WEBKIT_DISABLE_DMABUF_RENDERER. Sets an environment variable:
// call it before any other thread runs and before the first web context exists.
void choose_web_renderer(const std::string& dri_dir = "/dev/dri");

}  // namespace shell::gtk
