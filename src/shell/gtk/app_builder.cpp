#include "shell/app_builder.h"

#include <gtk/gtk.h>

#include "shell/activation_token.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/web/web_renderer.h"

namespace shell {

util::Result<std::unique_ptr<RunningApp>> AppBuilder::build(Context context) && {
  gtk::mark_main_thread();
  // Every window's WM_CLASS (name and class) is the identifier, which also names the desktop entry
  // and the D-Bus name: that is how docks and launchers group the windows under the entry.
  g_set_prgname(context.identity.identifier.c_str());
  gtk::choose_web_renderer();
  // Read before GTK starts, which takes the launcher's token out of the environment for the first
  // window of its own.
  std::string launch_token = launch_activation_token();
  if (!gtk_init_check(nullptr, nullptr)) return util::error("cannot open the display");
  gdk_set_program_class(context.identity.identifier.c_str());
  return std::unique_ptr<RunningApp>(std::make_unique<gtk::GtkShellApp>(
      std::move(registrations_), std::move(context), std::move(launch_token)));
}

}  // namespace shell
