#pragma once
// Collects the services and handlers of the application, then builds it on a platform backend.
#include <memory>
#include <optional>

#include "shell/app.h"
#include "shell/context.h"
#include "shell/events.h"
#include "shell/page_call.h"
#include "shell/web_download.h"
#include "shell/window_state.h"

namespace shell {

struct AppRegistrations {
  std::optional<StateKinds> window_state_kinds;
  bool notification_service = false;
  // Empty: no single-instance guard.
  SecondInstanceHandler second_instance;
  PageCallHandler page_calls;
  SetupHandler setup;
  WindowEventHandler window_events;
  // Empty: the web views' own downloads are cancelled.
  WebDownloadHandler web_downloads;
  // Empty: page titles are only shown.
  PageTitleHandler page_titles;
};

class RunningApp {
 public:
  virtual ~RunningApp() = default;
  // Runs the event loop; the process ends from inside it.
  [[noreturn]] virtual void run(RunEventHandler on_run_event) = 0;
};

class AppBuilder {
 public:
  AppBuilder& window_state_store(StateKinds kinds) {
    registrations_.window_state_kinds = kinds;
    return *this;
  }
  AppBuilder& notification_service() {
    registrations_.notification_service = true;
    return *this;
  }
  AppBuilder& single_instance(SecondInstanceHandler handler) {
    registrations_.second_instance = std::move(handler);
    return *this;
  }
  AppBuilder& page_call_handler(PageCallHandler handler) {
    registrations_.page_calls = std::move(handler);
    return *this;
  }
  AppBuilder& setup(SetupHandler handler) {
    registrations_.setup = std::move(handler);
    return *this;
  }
  AppBuilder& window_event_handler(WindowEventHandler handler) {
    registrations_.window_events = std::move(handler);
    return *this;
  }
  AppBuilder& web_download_handler(WebDownloadHandler handler) {
    registrations_.web_downloads = std::move(handler);
    return *this;
  }

  AppBuilder& page_title_handler(PageTitleHandler handler) {
    registrations_.page_titles = std::move(handler);
    return *this;
  }

  // Initialises the services; a second launch hands itself to the running instance and exits with
  // status 0 here.
  util::Result<std::unique_ptr<RunningApp>> build(Context context) &&;

 private:
  AppRegistrations registrations_;
};

}  // namespace shell
