/*
 * Turns the window's callback-based http_session into a blocking call: the callback fills a shared
 * promise and the calling thread waits on its future, so the caller must not be the thread that
 * runs the callback.
 */
#include "app/invoke/page_session.h"

#include <future>
#include <memory>

#include "util/main_window_label.h"

namespace app {

util::Result<shell::HttpSession> page_session(shell::App& app, const std::string& url) {
  auto window = app.window(util::main_window_label);
  if (!window) return util::error("Window not found");
  // Shared so the promise lives as long as the callback's copy, even after this function has
  // returned.
  auto answer = std::make_shared<std::promise<util::Result<shell::HttpSession>>>();
  auto session = answer->get_future();
  window->http_session(
      url, [answer](util::Result<shell::HttpSession> read) { answer->set_value(std::move(read)); });
  try {
    return session.get();
  } catch (const std::future_error&) {
    return util::error("the web view did not give its session");
  }
}

}  // namespace app
