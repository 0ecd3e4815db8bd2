#include "shell/gtk/web/web_renderer.h"

#include <glib.h>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

namespace {

constexpr const char* disable_dmabuf = "WEBKIT_DISABLE_DMABUF_RENDERER";

bool has_render_node(const std::string& dri_dir) {
  OwnedPtr<GDir, g_dir_close> dir(g_dir_open(dri_dir.c_str(), 0, nullptr));
  if (!dir) return false;
  while (const char* name = g_dir_read_name(dir.get())) {
    if (g_str_has_prefix(name, "renderD")) return true;
  }
  return false;
}

}  // namespace

void choose_web_renderer(const std::string& dri_dir) {
  // With the DMA-BUF renderer on, WebKit sets up OpenGL while it creates the first web context;
  // with no GPU that means loading Mesa's software rasteriser, about 60 ms of the main thread
  // before the web process even starts. Pages then draw through that rasteriser, and their frames
  // come to the window in shared memory all the same. Off, the first page comes about 50 ms
  // sooner and a page that moves at every frame takes a quarter of the CPU.
  if (g_getenv(disable_dmabuf) == nullptr && !has_render_node(dri_dir)) {
    g_setenv(disable_dmabuf, "1", FALSE);
  }
}

}  // namespace shell::gtk
