#include "shell/app_builder.h"

#include <gtk/gtk.h>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_thread.h"

namespace shell {

util::Result<std::unique_ptr<RunningApp>> AppBuilder::build(Context context) && {
  gtk::mark_main_thread();
  if (!gtk_init_check(nullptr, nullptr)) return util::error("cannot open the display");
  return std::unique_ptr<RunningApp>(
      std::make_unique<gtk::GtkShellApp>(std::move(registrations_), std::move(context)));
}

}  // namespace shell
