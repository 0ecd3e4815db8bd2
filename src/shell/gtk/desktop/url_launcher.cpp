/*
 * Opens a URL with its default handler by running the GIO launch on the main thread, turning a
 * GError into an error status.
 */
#include "shell/gtk/desktop/url_launcher.h"

#include <gio/gio.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/main_thread.h"

namespace shell::gtk {

util::Status launch_default_handler(const std::string& url) {
  return call_on_main([&url]() -> util::Status {
    ErrorSlot error;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) {
      return util::error(error.message());
    }
    return {};
  });
}

}  // namespace shell::gtk
