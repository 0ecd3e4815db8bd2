#pragma once
// A native window with its web view, as the program sees it. Every operation may be called from
// any thread: off the main thread it is handed to the main thread and waits for the answer. A
// window that has been destroyed answers every operation with an error.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/geometry.h"
#include "shell/http_client.h"
#include "util/result.h"

namespace shell {

enum class Theme { Light, Dark };

// One text argument of a call into the page, by the name the function's body reads it under. It
// reaches the page as a string value of its own, never as script text, so nothing in it needs
// quoting.
struct PageArgument {
  std::string name;
  std::string value;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual const std::string& label() const = 0;

  virtual util::Status show() = 0;
  virtual util::Status hide() = 0;
  virtual util::Status close() = 0;
  virtual util::Status set_focus() = 0;
  // Unless the window is on screen with the focus, marks it as wanting the user's attention (the
  // window's urgency hint, the launcher entry's urgent flag) until it gets the focus.
  virtual util::Status request_attention() = 0;
  // Brings the window forward with the desktop's activation token of the launch or click that asked
  // for it (shell/activation_token.h); without a usable token, as set_focus() does.
  virtual util::Status set_focus_with_token(const std::string& activation_token) = 0;
  virtual util::Status minimize() = 0;
  virtual util::Status unminimize() = 0;
  virtual util::Status maximize() = 0;
  virtual util::Status unmaximize() = 0;
  virtual util::Status set_fullscreen(bool fullscreen) = 0;
  virtual util::Status set_decorated(bool decorated) = 0;
  virtual util::Status set_resizable(bool resizable) = 0;
  virtual util::Status set_always_on_top(bool on_top) = 0;
  // The title stays: a window that showed its page's title no longer follows it. An empty title
  // makes the window show its page's title again.
  virtual util::Status set_title(const std::string& title) = 0;
  // Nothing means: follow the system.
  virtual util::Status set_theme(std::optional<Theme> theme) = 0;
  virtual util::Status set_inner_size(PhysicalSize size) = 0;
  virtual util::Status set_outer_position(PhysicalPosition position) = 0;
  // Starts a move of the window that follows the pointer button being held.
  virtual util::Status start_dragging() = 0;
  // Opens the web view's inspector, or closes it when it is open.
  virtual util::Status toggle_devtools() = 0;
  // Calls back with success once the window's fullscreen state is `wanted`, and with an error when
  // the window manager has not carried the change out within a few seconds (nothing happens without
  // one) or the window is gone. Callable from any thread; `done` runs on the main thread.
  virtual void when_fullscreen_is(bool wanted, std::function<void(util::Status)> done) = 0;

  virtual util::Result<bool> is_visible() = 0;
  virtual util::Result<bool> is_fullscreen() = 0;
  virtual util::Result<bool> is_minimized() = 0;
  virtual util::Result<bool> is_maximized() = 0;
  virtual util::Result<bool> is_decorated() = 0;
  virtual util::Result<bool> is_resizable() = 0;
  virtual util::Result<Theme> theme() = 0;
  virtual util::Result<PhysicalSize> inner_size() = 0;
  virtual util::Result<PhysicalPosition> outer_position() = 0;
  virtual util::Result<std::string> url() = 0;
  virtual util::Result<bool> is_always_on_top() = 0;

  // Reads the clipboard's text natively and types it into the page at the caret, without its
  // formatting, as the page's own editing would. The page itself never gets to read the clipboard
  // this way. An empty clipboard or one without text leaves the page unchanged.
  virtual util::Status paste_as_plain_text() = 0;

  // Opens the find bar above the page with the focus in its text field, or focuses it again when
  // it is already open.
  virtual util::Status show_find_bar() = 0;
  // Opens the print dialog for the page, unless one is already open for this window; printing
  // itself happens after the dialog, in the background.
  virtual util::Status print_page() = 0;

  // Queues a call of `body`, as the body of a function whose parameters are `arguments`, in the
  // page's own world of the top-level frame; its result is not waited for. A text argument that is
  // not valid UTF-8 arrives with U+FFFD in place of each invalid sequence.
  virtual util::Status call_page_function(std::string body,
                                          std::vector<PageArgument> arguments) = 0;
  // Removes every kind of stored site data of the web view's session.
  virtual void clear_browsing_data(std::function<void(util::Status)> done) = 0;
  // What the web view would send with a request for `url`: its cookies for that address, its user
  // agent, proxy and certificate policy. `done` is called once, on the main thread. Any thread.
  virtual void http_session(const std::string& url,
                            std::function<void(util::Result<HttpSession>)> done) = 0;
};

}  // namespace shell
