#include "app/invoke/dispatcher.h"

#include <array>
#include <cctype>
#include <functional>
#include <string_view>

#include "app/attention/attention.h"
#include "app/attention/unread_count.h"
#include "app/invoke/commands.h"
#include "app/invoke/saved_downloads.h"
#include "app/site_pages.h"
#include "shell/access_list.h"
#include "shell/url.h"
#include "util/ascii.h"
#include "util/main_window_label.h"

namespace app {

namespace {

using util::Json;

// The argument object's value under `key`, or the refusal text for a missing key.
Json& argument(shell::PageCall& call, std::string_view key) {
  if (!call.args.is_object() || !call.args.contains(key)) {
    throw util::JsonReadError("command " + call.command + " missing required key " +
                              std::string(key));
  }
  return call.args.at(std::string(key));
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

void settle(shell::Responder& responder, const util::Status& status) {
  if (status) {
    responder.resolve();
  } else {
    responder.reject(status.error());
  }
}

// Reads the command's argument under `key`; on a refusal rejects the call and gives nothing.
template <class T, class Read>
std::optional<T> read_argument(shell::PageCall& call, std::string_view key, Read read) {
  try {
    return read(argument(call, key));
  } catch (const util::JsonReadError& failure) {
    call.responder.reject(invalid_args(key, call.command, failure.what()));
    return std::nullopt;
  }
}

void run_download_file(shell::App& app, shell::PageCall& call) {
  auto params = read_argument<DownloadFileParams>(call, "params", read_download_file_params);
  if (params) settle(call.responder, download_file(app, std::move(*params)));
}

void run_download_file_by_binary(shell::App& app, shell::PageCall& call) {
  auto params = read_argument<BinaryDownloadParams>(call, "params", [&call](util::Json& value) {
    return read_binary_download_params(value, call.bytes);
  });
  if (params) settle(call.responder, download_file_by_binary(app, std::move(*params)));
}

// The page's name for its notification, when the call gives one as text.
NotificationSender notification_sender(const shell::PageCall& call) {
  NotificationSender sender{call.window_label, {}};
  if (!call.args.is_object()) return sender;
  const auto id = call.args.find("id");
  if (id != call.args.end() && id->is_string()) sender.id = id->get<std::string>();
  return sender;
}

void run_send_notification(shell::App& app, shell::PageCall& call) {
  auto params = read_argument<NotificationParams>(call, "params", read_notification_params);
  if (params) settle(call.responder, send_notification(app, *params, notification_sender(call)));
}

void run_close_notification(shell::App& app, shell::PageCall& call) {
  if (!read_argument<std::string>(call, "id", util::read_text)) return;
  close_notification(app, notification_sender(call));
  call.responder.resolve();
}

void run_show_download_in_folder(shell::App& app, shell::PageCall& call) {
  auto token = read_argument<std::string>(call, "download", util::read_text);
  if (token) settle(call.responder, show_download_in_folder(app, *token));
}

void run_update_theme_mode(shell::App& app, shell::PageCall& call) {
  auto mode = read_argument<std::string>(call, "mode", util::read_text);
  if (!mode) return;
  update_theme_mode(app, *mode);
  call.responder.resolve();
}

void run_clear_cache_and_restart(shell::App& app, shell::PageCall& call) {
  auto responder = std::make_shared<shell::Responder>(std::move(call.responder));
  clear_cache_and_restart(app, [responder](util::Status status) { settle(*responder, status); });
}

// The page scripts send the latest badge a few times a second at most, however often the page sets
// it.
void run_set_app_badge(shell::App& app, shell::PageCall& call) {
  auto count = read_argument<std::optional<std::uint64_t>>(call, "count", count_of_badge);
  if (!count) return;
  if (!*count) {
    call.responder.reject(invalid_args("count", call.command, "not a count"));
    return;
  }
  note_app_badge(app, **count);
  call.responder.resolve();
}

// Where a command's body runs, which says whether it may block: on the thread the call arrived on
// (it never waits, so a small call is answered on the main thread without a hop to a worker), as a
// runtime task (it may wait for the disk, the session bus or another process), or in the runtime's
// transfer lane.
enum class Runs {
  OnArrival,
  AsTask,
  // In the runtime's transfer lane, grouped by the server fetched from, so that downloads (and
  // notification icons) hanging on one server hold neither the other commands nor fetches from
  // other servers.
  AsTransfer,
};

// The host that the parameter `key` names, in lower case; empty when there is none to read.
std::string transfer_server(const shell::PageCall& call, std::string_view key) {
  if (!call.args.is_object()) return {};
  const auto params = call.args.find("params");
  if (params == call.args.end() || !params->is_object()) return {};
  const auto url = params->find(key);
  if (url == params->end() || !url->is_string()) return {};
  const auto parsed = shell::parse_url(url->get<std::string>());
  if (!parsed) return {};
  return util::ascii_lowercase(parsed->host);
}

// The page scripts call their commands from every page of every window. Wiping the site's data is
// for the site alone: a page of another site, a plain-http page or a popup must not. The unread
// count is the site's, from any of its windows. Opening a file manager is only ever the answer to
// the person's click on the action the program put into the main window's page, once per click:
// any page could otherwise open one window after another.
enum class Callers { AnyPage, SitePage, SitePageInMainWindow, PersonsClickInMainWindow };

bool caller_allowed(Callers callers, const shell::PageCall& call, const std::string& start_url) {
  switch (callers) {
    case Callers::AnyPage:
      return true;
    case Callers::SitePage:
      return is_site_page(call.page_url, start_url);
    case Callers::SitePageInMainWindow:
      return is_site_page_in_main_window(call.window_label, call.page_url, start_url);
    case Callers::PersonsClickInMainWindow:
      return call.persons_click && call.window_label == util::main_window_label;
  }
  return false;
}

struct Command {
  std::string_view name;
  Runs runs;
  Callers callers;
  void (*run)(shell::App&, shell::PageCall&);
  // For a transfer: the parameter naming the address it fetches from.
  std::string_view fetched_from = "";
};

constexpr std::array commands{
    Command{"download_file", Runs::AsTransfer, Callers::AnyPage, run_download_file, "url"},
    // A transfer: it may wait for the page's upload of its bytes.
    Command{"download_file_by_binary", Runs::AsTransfer, Callers::AnyPage,
            run_download_file_by_binary, "url"},
    // May fetch its icon first, then waits for the session bus.
    Command{"send_notification", Runs::AsTransfer, Callers::AnyPage, run_send_notification, "icon"},
    // Waits for the session bus.
    Command{"close_notification", Runs::AsTask, Callers::AnyPage, run_close_notification},
    Command{"update_theme_mode", Runs::AsTask, Callers::AnyPage, run_update_theme_mode},
    Command{"show_download_in_folder", Runs::AsTask, Callers::PersonsClickInMainWindow,
            run_show_download_in_folder},
    Command{"set_app_badge", Runs::OnArrival, Callers::SitePage, run_set_app_badge},
    Command{"clear_cache_and_restart", Runs::OnArrival, Callers::SitePageInMainWindow,
            run_clear_cache_and_restart},
};

}  // namespace

bool dispatch_page_call(shell::App& app, shell::PageCall& call, const std::string& start_url) {
  for (const Command& command : commands) {
    if (command.name != call.command) continue;
    if (!caller_allowed(command.callers, call, start_url)) {
      call.responder.reject(
          shell::not_allowed_text(call.command, call.window_label, call.page_url));
      return true;
    }
    if (command.runs == Runs::OnArrival) {
      command.run(app, call);
      return true;
    }
    std::string server =
        command.runs == Runs::AsTransfer ? transfer_server(call, command.fetched_from) : "";
    auto moved = std::make_shared<shell::PageCall>(std::move(call));
    auto task = [&app, moved, run = command.run] { run(app, *moved); };
    if (command.runs == Runs::AsTransfer) {
      app.runtime().spawn_transfer(std::move(server), std::move(task));
    } else {
      app.runtime().spawn(std::move(task));
    }
    return true;
  }
  return false;
}

}  // namespace app
