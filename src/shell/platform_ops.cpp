/*
 * Holds the bridge's platform operations as a table from "<service>:<operation>" names to a
 * Blocking mark and a function. at_once and may_block only set that mark, and the caller decides
 * from it which thread runs the function. Each function reads its arguments from the JSON, calls
 * App or Window, and settles the responder, mostly through answer or answer_value, which turn a
 * Status or Result into resolve or reject. The table is a function-local static, built once on the
 * first lookup.
 */
#include "shell/platform_ops.h"

#include <filesystem>
#include <map>
#include <string>

#include "shell/app.h"
#include "shell/window.h"

namespace shell {

namespace {

using util::Json;
namespace fs = std::filesystem;
using WindowPtr = std::shared_ptr<Window>;

// On success it resolves with the JSON of `value`, which is null unless given; on failure it
// rejects with the status's error text.
void answer(Responder& responder, const util::Status& status, const Json& value = nullptr) {
  if (status) {
    responder.resolve(value.dump());
  } else {
    responder.reject(status.error());
  }
}

template <class T>
void answer_value(Responder& responder, const util::Result<T>& result) {
  if (result) {
    responder.resolve(Json(result.value()).dump());
  } else {
    responder.reject(result.error());
  }
}

PlatformOp at_once(decltype(PlatformOp::run) run) {
  return {PlatformOp::Blocking::Never, std::move(run)};
}

PlatformOp may_block(decltype(PlatformOp::run) run) {
  return {PlatformOp::Blocking::May, std::move(run)};
}

// An operation on the calling window that only needs the window's own answer. Window operations
// happen on the main thread whichever thread asks, so they never hold a worker.
PlatformOp window_op(util::Status (Window::*operation)()) {
  // The member pointer is called on the window that made the call, and its Status becomes the
  // answer.
  return at_once([operation](App&, const WindowPtr& window, const Json&, Responder& responder) {
    answer(responder, ((*window).*operation)());
  });
}

util::Status show_notification(App& app, const Json& args) {
  const util::RecordReader r(args, "Notification");
  // The three values fill title, body and icon_image in order. Title is required, and body and
  // icon default to empty. key and on_click stay empty, so these notifications are never withdrawn
  // and do nothing on click.
  return app.notify({r.text("title"),
                     r.or_default("body", std::string(), &util::RecordReader::text),
                     r.or_default("icon", std::string(), &util::RecordReader::text)});
}

// Desktop notifications here have no queue, channels or actions: these requests have nothing to do.
PlatformOp accepted(Json value) {
  // The value is copied in when the table is built, so every call of that name resolves with the
  // same fixed JSON and ignores its arguments.
  return at_once([value](App&, const WindowPtr&, const Json&, Responder& responder) {
    responder.resolve(value.dump());
  });
}

std::string path_arg(const Json& args, std::string_view key = "path") {
  return util::RecordReader(args, "PathArgs").text(key);
}

// Each known name maps to one App directory. Any other name gives an error, which the caller turns
// into a rejection.
util::Result<fs::path> base_directory(App& app, const std::string& name) {
  if (name == "download") return app.download_dir();
  if (name == "config") return app.config_dir();
  if (name == "data") return app.app_data_dir();
  if (name == "home") return app.user_dir(UserDir::Home);
  if (name == "cache") return app.user_dir(UserDir::Cache);
  if (name == "temp") return app.user_dir(UserDir::Temp);
  return util::error("Unknown base directory " + name);
}

using OperationTable = std::map<std::string, PlatformOp, std::less<>>;

const OperationTable& operations() {
  static const OperationTable table = {
      {"window:close", window_op(&Window::close)},
      {"window:maximize", window_op(&Window::maximize)},
      {"window:minimize", window_op(&Window::minimize)},
      {"window:start_dragging", window_op(&Window::start_dragging)},
      {"window:is_fullscreen",
       at_once([](App&, const WindowPtr& window, const Json&, Responder& responder) {
         answer_value(responder, window->is_fullscreen());
       })},
      {"window:set_fullscreen",
       at_once([](App&, const WindowPtr& window, const Json& args, Responder& responder) {
         const bool wanted = util::RecordReader(args, "Fullscreen").boolean("value");
         // A failed request rejects at once, and nothing waits for a fullscreen change that will
         // not come.
         if (auto status = window->set_fullscreen(wanted); !status)
           return responder.reject(status.error());
         // Settle once the window has really entered or left fullscreen.
         auto shared = std::make_shared<Responder>(std::move(responder));
         window->when_fullscreen_is(wanted,
                                    [shared](const util::Status& done) { answer(*shared, done); });
       })},
      {"window:set_resizable",
       at_once([](App&, const WindowPtr& window, const Json& args, Responder& responder) {
         answer(responder,
                window->set_resizable(util::RecordReader(args, "Resizable").boolean("value")));
       })},
      {"window:toggle_maximize",
       at_once([](App&, const WindowPtr& window, const Json&, Responder& responder) {
         const auto maximized = window->is_maximized();
         if (!maximized) return responder.reject(maximized.error());
         // The current state chooses the direction: maximized leads to unmaximize, anything else
         // to maximize.
         answer(responder, maximized.value() ? window->unmaximize() : window->maximize());
       })},
      {"window:theme",
       at_once([](App&, const WindowPtr& window, const Json&, Responder& responder) {
         const auto theme = window->theme();
         if (!theme) return responder.reject(theme.error());
         // Every theme other than Dark is reported as "light".
         responder.resolve(Json(theme.value() == Theme::Dark ? "dark" : "light").dump());
       })},
      {"process:open",
       at_once([](App& app, const WindowPtr&, const Json& args, Responder& responder) {
         answer(responder, app.open_external(util::RecordReader(args, "Open").text("url")));
       })},
      {"webview:toggle_devtools", window_op(&Window::toggle_devtools)},
      {"notification:show",
       may_block([](App& app, const WindowPtr&, const Json& args, Responder& responder) {
         answer(responder, show_notification(app, args));
       })},
      {"notification:notify",
       may_block([](App& app, const WindowPtr&, const Json& args, Responder& responder) {
         answer(responder, show_notification(app, args));
       })},
      {"notification:batch",
       may_block([](App& app, const WindowPtr&, const Json& args, Responder& responder) {
         // Notifications are shown in list order. The first failure rejects and the rest are
         // skipped, while those already shown stay.
         for (const Json& one : util::RecordReader(args, "Batch").list("notifications")) {
           if (auto status = show_notification(app, one); !status)
             return responder.reject(status.error());
         }
         responder.resolve();
       })},
      {"notification:is_permission_granted", accepted(true)},
      {"notification:request_permission", accepted("granted")},
      {"notification:permission_state", accepted("granted")},
      {"notification:check_permissions", accepted("granted")},
      {"notification:get_pending", accepted(Json::array())},
      {"notification:get_active", accepted(Json::array())},
      {"notification:list_channels", accepted(Json::array())},
      {"notification:cancel", accepted(nullptr)},
      {"notification:remove_active", accepted(nullptr)},
      {"notification:create_channel", accepted(nullptr)},
      {"notification:delete_channel", accepted(nullptr)},
      {"notification:register_action_types", accepted(nullptr)},
      {"notification:register_listener", accepted(nullptr)},
      {"path:basename", at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         // For "/a/b.txt" this gives "b.txt"; a path ending in a separator, such as "/a/b/", gives
         // an empty name.
         responder.resolve(Json(fs::path(path_arg(args)).filename().string()).dump());
       })},
      {"path:dirname", at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         responder.resolve(Json(fs::path(path_arg(args)).parent_path().string()).dump());
       })},
      {"path:extname", at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         const std::string extension = fs::path(path_arg(args)).extension().string();
         // The leading dot is dropped: "x.tar.gz" gives "gz" and "x" gives "". A dot file such as
         // ".bashrc" has no extension, so it also gives "".
         responder.resolve(Json(extension.empty() ? extension : extension.substr(1)).dump());
       })},
      {"path:is_absolute",
       at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         responder.resolve(Json(fs::path(path_arg(args)).is_absolute()).dump());
       })},
      {"path:normalize",
       at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         // Normalization is purely lexical, so "a/./b/../c" becomes "a/c" and the disk is never
         // read.
         responder.resolve(Json(fs::path(path_arg(args)).lexically_normal().string()).dump());
       })},
      {"path:join", at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         fs::path joined;
         // With /=, an absolute part replaces everything joined so far: joining "a" and "/b" gives
         // "/b".
         for (const Json& part : util::RecordReader(args, "Join").list("paths"))
           joined /= util::read_text(part);
         responder.resolve(Json(joined.string()).dump());
       })},
      {"path:resolve", at_once([](App&, const WindowPtr&, const Json& args, Responder& responder) {
         // Resolution starts at the process's working directory, not the page's, and the result is
         // normalized lexically without following links.
         fs::path resolved = fs::current_path();
         for (const Json& part : util::RecordReader(args, "Resolve").list("paths"))
           resolved /= util::read_text(part);
         responder.resolve(Json(resolved.lexically_normal().string()).dump());
       })},
      {"path:resolve_directory",
       may_block([](App& app, const WindowPtr&, const Json& args, Responder& responder) {
         const util::RecordReader r(args, "ResolveDirectory");
         // The directory name is checked before the optional path is read, so an unknown base
         // rejects even when the path is fine.
         auto base = base_directory(app, r.text("directory"));
         if (!base) return responder.reject(base.error());
         const auto path = r.or_default("path", std::string(), &util::RecordReader::text);
         responder.resolve(Json((base.value() / path).lexically_normal().string()).dump());
       })},
  };
  return table;
}

}  // namespace

const PlatformOp* find_platform_op(std::string_view name) {
  const auto& table = operations();
  const auto found = table.find(name);
  // The pointer leads into the static table and stays valid for the rest of the program.
  // std::less<> lets a string_view look up names without building a string.
  return found == table.end() ? nullptr : &found->second;
}

}  // namespace shell
