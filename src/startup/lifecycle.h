#pragma once
// The program's handlers of window, run and second-launch events.
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/events.h"

namespace startup {

void handle_close_requested(shell::App& app, shell::WindowEvent& event, bool hide_on_close);
void handle_run_event(shell::App& app, const shell::RunEvent& event);
void handle_second_instance(shell::App& app, const std::vector<std::string>& args,
                            const std::string& cwd, const std::string& activation_token,
                            bool multi_window);

}  // namespace startup
