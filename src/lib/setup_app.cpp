#include "lib/setup_app.h"

#include <chrono>

#include "app/window/build_window.h"
#include "app/window/multi_window_state.h"
#include "util/fatal.h"

namespace lib {

util::Status setup_app(shell::App& app, const SetupCaptures& captures) {
  app.manage(std::make_shared<app::MultiWindowState>(captures.shell, captures.selo));
  auto main_window = app::create_main_window(app, captures.selo, captures.shell);
  if (!captures.start_hidden) {
    // Built hidden and shown a moment later, once the first layout has happened.
    app.runtime().spawn_after(std::chrono::milliseconds(50), [main_window] {
      if (auto shown = main_window->show(); !shown) {
        util::fatal("Unexpected error", shown.error());
      }
    });
  }
  return {};
}

}  // namespace lib
