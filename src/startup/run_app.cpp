#include "startup/run_app.h"

#include <optional>
#include <thread>

#include "app/attention/attention.h"
#include "app/autostart/autostart_entry.h"
#include "app/config/config.h"
#include "app/config/embedded_config.h"
#include "app/invoke/dispatcher.h"
#include "app/invoke/web_download.h"
#include "app/permissions.h"
#include "app/window/init_scripts.h"
#include "shell/app_builder.h"
#include "startup/lifecycle.h"
#include "startup/setup_app.h"
#include "util/fatal.h"
#include "util/open_file_limit.h"
#include "util/stack_thread.h"

namespace startup {

namespace {

shell::Context shell_context(const app::ShellConfig& shell) {
  return shell::Context{
      {shell.product_name.value_or(""), shell.identifier, shell.version},
      embedded::window_icons,
      embedded::embedded_files,
      app::page_access_list(),
  };
}

}  // namespace

void run_app(const std::vector<std::string>& command_line) {
  util::raise_open_file_limit();
  const std::shared_ptr<const app::Config> config = app::load_embedded_config();
  const app::SeloConfig& selo = config->selo();
  const app::WindowConfig& first = config->main_window();
  shell::AppBuilder builder;

  // The page scripts are unpacked, and the public suffix table spliced into them, on another core
  // while GTK starts: the first window then finds them made and asks for its page sooner.
  std::thread page_scripts([&first] { (void)app::initialization_scripts(first); });
  const bool hide_on_close = first.hide_on_close;
  const bool tray = selo.system_tray.current();
  const bool multi_window = selo.multi_window;
  const shell::StateKinds kinds =
      first.fullscreen ? shell::kStateFullscreen : shell::kAllStateKinds & ~shell::kStateVisible;

  builder.window_state_store(kinds).notification_service();
  if (!selo.multi_instance) {
    builder.single_instance([multi_window](shell::App& app, std::vector<std::string> args,
                                           std::string cwd, std::string activation_token) {
      handle_second_instance(app, args, cwd, activation_token, multi_window);
    });
  }
  builder.page_call_handler([config](shell::App& app, shell::PageCall& call) {
    return app::dispatch_page_call(app, call, config->main_window().url);
  });
  builder.web_download_handler(app::save_web_download);
  builder.page_title_handler([config](shell::App& app, const shell::PageTitle& title) {
    app::note_page_title(app, title, config->main_window().url);
  });
  builder.setup(
      [plan = SetupPlan{config, tray,
                        tray && (first.start_to_tray || app::is_autostart_launch(command_line))}](
          shell::App& app) { return setup_app(app, plan); });
  builder.window_event_handler([hide_on_close](shell::App& app, shell::WindowEvent& event) {
    handle_close_requested(app, event, hide_on_close);
  });

  // Built on a thread of a known stack size, so that creating the context does not depend on the
  // stack limit the main thread happened to be started with (ulimit -s).
  std::optional<shell::Context> context;
  if (auto started =
          util::run_on_thread_with_stack("generated shell context creation", 8 * 1024 * 1024,
                                         [&] { context.emplace(shell_context(config->shell())); });
      !started) {
    util::fatal("unable to create thread with 8MiB stack", started.error());
  }

  auto application = std::move(builder).build(std::move(*context));
  if (!application) util::fatal("error while building shell application", application.error());
  page_scripts.join();
  application.value()->run(handle_run_event);
  __builtin_unreachable();  // The event loop ends the process itself.
}

}  // namespace startup
