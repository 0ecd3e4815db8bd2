#pragma once
// How web views hand their frames to the window, chosen before the web engine starts.
#include <string>

namespace shell::gtk {

// Whether the folder of DRM devices holds a render node (a GPU that can draw).
bool has_render_node(const std::string& dri_dir);

// Without a render node, turns WebKit's DMA-BUF renderer off unless the user set
// WEBKIT_DISABLE_DMABUF_RENDERER. Sets an environment variable: call it before any other thread
// runs and before the first web context exists.
void choose_web_renderer(const std::string& dri_dir = "/dev/dri");

}  // namespace shell::gtk
