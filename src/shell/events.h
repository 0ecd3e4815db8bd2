#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/window.h"
#include "util/result.h"

namespace shell {

class App;

enum class WindowEventKind { CloseRequested, Moved, Resized, Destroyed };

struct WindowEvent {
  WindowEventKind kind;
  std::shared_ptr<Window> window;
  // Set by a close-request handler to keep the window open.
  bool prevent_close = false;
};
using WindowEventHandler = std::function<void(App& app, WindowEvent& event)>;

enum class RunEventKind {
  // The desktop asked the running application to come forward.
  Reopen,
  Exit,
};

struct RunEvent {
  RunEventKind kind;
  bool has_visible_windows = false;
};
using RunEventHandler = std::function<void(App& app, const RunEvent& event)>;

// A page's title as the window's web view has it, with the address of the page that set it. Main
// thread.
struct PageTitle {
  std::string window_label;
  std::string title;
  std::string page_url;
};
using PageTitleHandler = std::function<void(App& app, const PageTitle& title)>;

using SetupHandler = std::function<util::Status(App& app)>;
// A later launch handed over its arguments, working directory and the desktop's activation token
// for it (empty when its launcher gave none; see shell/activation_token.h).
using SecondInstanceHandler = std::function<void(App& app, std::vector<std::string> args,
                                                 std::string cwd, std::string activation_token)>;

}  // namespace shell
