#include "shell/gtk/web_renderer.h"

#include <glib.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

constexpr const char* disable_dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";

}  // namespace

bool has_render_node(const std::string& dri_dir) {
  OwnedPtr<GDir, g_dir_close> dir(g_dir_open(dri_dir.c_str(), 0, nullptr));
  if (!dir) return false;
  while (const char* name = g_dir_read_name(dir.get())) {
    if (g_str_has_prefix(name, "renderD")) return true;
  }
  return false;
}

void choose_web_renderer(const std::string& dri_dir) {
  // The DMA-BUF renderer draws pages with OpenGL. With no GPU that is Mesa's software rasteriser,
  // which the UI and the web process both load and set up before the first page (about 50 ms of a
  // start here), and the frames still reach the window through shared memory. Without it WebKit
  // draws on the CPU into that shared memory directly.
  if (g_getenv(disable_dmabuf) == nullptr && !has_render_node(dri_dir)) {
    g_setenv(disable_dmabuf, "1", FALSE);
  }
}

}  // namespace shell::gtk
