#include "shell/gtk/bridge.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "shell/access_list.h"
#include "shell/bridge_message.h"
#include "shell/embedded_config.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/webview.h"
#include "shell/message_parts.h"
#include "shell/platform_ops.h"

namespace shell::gtk {

namespace {

constexpr const char* handler_name = "selo";
constexpr const char* bridge_world = "selo-bridge";
constexpr const char* endpoint_key = "selo-bridge-endpoint";

// The reply end of one page call; released on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectPtr<JSCContext>::share(context)) {}

  void answer(bool ok, const std::string& payload) {
    if (ok) {
      auto value =
          GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), payload.c_str()));
      webkit_script_message_reply_return_value(reply_.get(), value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply_.get(), payload.c_str());
    }
  }

 private:
  OwnedPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  GObjectPtr<JSCContext> context_;
};

// Answers on the main thread, at once when settled there; the tickets the call claimed end with it.
Responder responder_for(std::shared_ptr<PendingReply> reply, ByteTickets& tickets,
                        std::vector<std::string> claimed) {
  return Responder([reply = std::move(reply), &tickets, claimed = std::move(claimed)](
                       bool ok, std::string payload) mutable {
    if (on_main_thread()) {
      tickets.expire(claimed);
      return reply->answer(ok, payload);
    }
    post_to_main([reply = std::move(reply), &tickets, claimed = std::move(claimed), ok,
                  payload = std::move(payload)] {
      tickets.expire(claimed);
      reply->answer(ok, payload);
    });
  });
}

// A message as the relay of one document sent it.
struct Message {
  std::string token;
  // The address of the calling document.
  std::string page_url;
  std::string text;
};

struct QueuedMessage {
  Message message;
  std::shared_ptr<PendingReply> reply;
};

// Per content manager: the windows whose web views share it (a window and the popups its pages
// opened), which of them each page's relay speaks for, and the parts of large messages still
// arriving. Every document's relay sends a random token of its own that only the bridge's world
// can read; the bridge learns a token's window by reading it from each view once.
struct Endpoint {
  GtkShellApp* app;
  std::vector<std::string> labels;
  std::map<std::string, std::string> token_labels;
  std::map<std::string, std::vector<QueuedMessage>> unresolved;
  MessageParts parts;
};

constexpr std::size_t max_known_tokens = 256;
// The relay's own messages start with a control character the page's JSON text never starts with:
// "\x02<size>" asks for a ticket for a body of that many bytes; "\x03<ticket> <ticket>...\n<call>"
// is a call whose arguments name binary bodies uploaded under those tickets.
// "\x04<call>" is a call the relay sends because the person clicked the action that carries it.
constexpr char mint_mark = '\x02';
constexpr char call_with_bytes_mark = '\x03';
constexpr char persons_click_mark = '\x04';
// How long a ticket waits for the next piece of its upload.
constexpr guint upload_wait_seconds = 30;

// Messages up to this size are parsed on the main thread: that costs less than the hop to a worker
// and back. Larger ones are parsed on a worker, so that the window keeps responding.
constexpr std::size_t max_main_thread_message = 16 * 1024;

// Runs the call on the thread it is on, except an operation that may block, which moves from the
// main thread to a worker.
void route(GtkShellApp& app, const std::string& label, const std::string& page_url,
           BridgeMessage message, std::vector<std::shared_ptr<PageBytes>> bytes, bool persons_click,
           Responder responder) {
  try {
    // Names with a service prefix are platform operations, governed by the access list; the
    // program's own page commands are not.
    if (message.name.find(':') != std::string::npos) {
      if (!app.context().access_list.allows(message.name, label, page_url)) {
        return responder.reject(not_allowed_text(message.name, label, page_url));
      }
      const PlatformOp* operation = find_platform_op(message.name);
      auto window = app.window(label);
      if (operation == nullptr) return responder.reject(message.name + " is not supported");
      if (!window) return responder.reject("Window not found");
      if (operation->blocking == PlatformOp::Blocking::May && on_main_thread()) {
        auto moved = std::make_shared<Responder>(std::move(responder));
        return app.runtime().spawn(
            [&app, operation, window = std::move(window), args = std::move(message.args), moved] {
              try {
                operation->run(app, window, args, *moved);
              } catch (const std::exception& failure) {
                moved->reject(failure.what());
              }
            });
      }
      return operation->run(app, window, message.args, responder);
    }
    // The page command table decides where each command's body runs.
    PageCall call{message.name, std::move(message.args), label,        std::move(responder),
                  page_url,     std::move(bytes),        persons_click};
    if (!app.registrations().page_calls || !app.registrations().page_calls(app, call)) {
      call.responder.reject("Command " + call.command + " not found");
    }
  } catch (const std::exception& failure) {
    // Reaches the page only when the call was not answered yet.
    responder.reject(failure.what());
  }
}

std::vector<std::string> split_tickets(std::string_view list) {
  std::vector<std::string> tickets;
  while (!list.empty()) {
    const auto space = list.find(' ');
    if (space != 0) tickets.emplace_back(list.substr(0, space));
    if (space == std::string_view::npos) break;
    list.remove_prefix(space + 1);
  }
  return tickets;
}

// A ticket for a body the relay is about to upload; it ends by itself when the upload does not
// begin or stops moving.
void mint(GtkShellApp& app, const TicketOwner& owner, const std::string& text,
          PendingReply& pending) {
  std::uint64_t size = 0;
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data() + 1, end, size);
  if (read.ec != std::errc() || read.ptr != end) return pending.answer(false, "Invalid size");
  auto ticket = app.bridge().tickets().mint(owner, size);
  if (!ticket) return pending.answer(false, ticket.error());
  struct Wait {
    GtkShellApp* app;
    std::string ticket;
  };
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, upload_wait_seconds,
      [](gpointer data) {
        auto* wait = static_cast<Wait*>(data);
        return wait->app->bridge().tickets().check_progress(wait->ticket) ? G_SOURCE_CONTINUE
                                                                          : G_SOURCE_REMOVE;
      },
      new Wait{&app, *ticket}, [](gpointer data) { delete static_cast<Wait*>(data); });
  pending.answer(true, *ticket);
}

void parse_and_route(GtkShellApp& app, const std::string& label, const std::string& page_url,
                     std::string text, std::vector<std::shared_ptr<PageBytes>> bytes,
                     bool persons_click, Responder responder) {
  auto message = parse_bridge_message(text);
  text = std::string();  // The parsed form is all that is needed from here on.
  if (!message) return responder.reject(message.error());
  route(app, label, page_url, std::move(message).value(), std::move(bytes), persons_click,
        std::move(responder));
}

void handle(Endpoint& endpoint, const std::string& label, Message message,
            std::shared_ptr<PendingReply> pending) {
  if (MessageParts::is_part(message.text)) {
    auto whole = endpoint.parts.add(message.token, std::move(message.text));
    if (!whole) return pending->answer(false, whole.error());
    if (!whole.value()) return pending->answer(true, "null");
    message.text = std::move(*whole.value());
  }

  GtkShellApp& app = *endpoint.app;
  ByteTickets& tickets = app.bridge().tickets();
  // A clicked action's call is small and carries no bytes.
  if (message.text.starts_with(persons_click_mark)) {
    message.text.erase(0, 1);
    if (message.text.empty() || message.text.front() < 0x20 ||
        message.text.size() > max_main_thread_message) {
      return pending->answer(false, "Invalid message");
    }
    return parse_and_route(app, label, message.page_url, std::move(message.text), {}, true,
                           responder_for(std::move(pending), tickets, {}));
  }
  if (message.text.starts_with(mint_mark)) {
    return mint(app, TicketOwner{label, message.token}, message.text, *pending);
  }
  std::vector<std::string> named;
  std::vector<std::shared_ptr<PageBytes>> bytes;
  if (message.text.starts_with(call_with_bytes_mark)) {
    auto header_end = message.text.find('\n');
    if (header_end == std::string::npos) return pending->answer(false, "Invalid message");
    named = split_tickets(std::string_view(message.text).substr(1, header_end - 1));
    message.text.erase(0, header_end + 1);
    auto claimed = tickets.claim(TicketOwner{label, message.token}, named);
    if (!claimed) return pending->answer(false, claimed.error());
    bytes = std::move(*claimed);
  }

  if (message.text.size() <= max_main_thread_message) {
    return parse_and_route(app, label, message.page_url, std::move(message.text), std::move(bytes),
                           false, responder_for(std::move(pending), tickets, std::move(named)));
  }
  app.runtime().spawn([&app, &tickets, label, message = std::move(message),
                       pending = std::move(pending), named = std::move(named),
                       bytes = std::move(bytes)]() mutable {
    parse_and_route(app, label, message.page_url, std::move(message.text), std::move(bytes), false,
                    responder_for(std::move(pending), tickets, std::move(named)));
  });
}

void settle_token(Endpoint& endpoint, const std::string& token, const std::string* label) {
  auto queued = std::move(endpoint.unresolved[token]);
  endpoint.unresolved.erase(token);
  if (label != nullptr) {
    if (endpoint.token_labels.size() >= max_known_tokens) endpoint.token_labels.clear();
    endpoint.token_labels[token] = *label;
  }
  for (auto& queued_message : queued) {
    if (label == nullptr) {
      queued_message.reply->answer(false, "Unknown caller");
    } else {
      handle(endpoint, *label, std::move(queued_message.message), std::move(queued_message.reply));
    }
  }
}

// Asks each web view sharing the content manager for its page's token; the one that answers with
// `token` is the caller.
void resolve_token(const std::shared_ptr<Endpoint>& endpoint, const std::string& token) {
  struct Search {
    std::weak_ptr<Endpoint> endpoint;
    std::string token;
    std::size_t waiting = 0;
    bool found = false;
  };
  auto search = std::make_shared<Search>(Search{endpoint, token, 0, false});
  std::vector<std::pair<std::string, std::shared_ptr<GtkShellWindow>>> views;
  for (const std::string& label : endpoint->labels) {
    if (auto window = endpoint->app->gtk_window_by_label(label)) views.emplace_back(label, window);
  }
  search->waiting = views.size();
  if (views.empty()) return settle_token(*endpoint, token, nullptr);
  for (auto& [label, window] : views) {
    struct Ask {
      std::shared_ptr<Search> search;
      std::string label;
    };
    webkit_web_view_evaluate_javascript(
        window->web_view(), "globalThis.__seloBridgeToken", -1, bridge_world, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Ask> ask(static_cast<Ask*>(data));
          Search& state = *ask->search;
          --state.waiting;
          auto value = GObjectPtr<JSCValue>::adopt(
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
          auto owner = state.endpoint.lock();
          if (!owner || state.found) return;
          if (value && jsc_value_is_string(value.get()) &&
              take_string(jsc_value_to_string(value.get())) == state.token) {
            state.found = true;
            settle_token(*owner, state.token, &ask->label);
          } else if (state.waiting == 0) {
            settle_token(*owner, state.token, nullptr);
          }
        },
        new Ask{search, label});
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto& endpoint = *static_cast<std::shared_ptr<Endpoint>*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    pending->answer(false, "Invalid message: not a string");
    return TRUE;
  }
  // "<token>\n<document address>\n<message>", the first two written by the relay of the calling
  // document.
  const GCharPtr raw(jsc_value_to_string(value));
  const std::string_view text(raw ? raw.get() : "");
  const auto token_end = text.find('\n');
  const auto url_end =
      token_end == std::string_view::npos ? token_end : text.find('\n', token_end + 1);
  if (token_end == 0 || token_end > 64 || url_end == std::string_view::npos) {
    pending->answer(false, "Invalid message: no caller");
    return TRUE;
  }
  Message message{std::string(text.substr(0, token_end)),
                  std::string(text.substr(token_end + 1, url_end - token_end - 1)),
                  std::string(text.substr(url_end + 1))};

  if (endpoint->labels.size() == 1) {
    handle(*endpoint, endpoint->labels.front(), std::move(message), std::move(pending));
  } else if (auto known = endpoint->token_labels.find(message.token);
             known != endpoint->token_labels.end()) {
    handle(*endpoint, known->second, std::move(message), std::move(pending));
  } else {
    const std::string token = message.token;
    auto& queue = endpoint->unresolved[token];
    queue.push_back({std::move(message), std::move(pending)});
    if (queue.size() == 1) resolve_token(endpoint, token);
  }
  return TRUE;
}

// Each content manager that speaks for an endpoint keeps a reference to it.
void remember_endpoint(WebKitUserContentManager* manager,
                       const std::shared_ptr<Endpoint>& endpoint) {
  g_object_set_data_full(
      G_OBJECT(manager), endpoint_key, new std::shared_ptr<Endpoint>(endpoint),
      [](gpointer data) { delete static_cast<std::shared_ptr<Endpoint>*>(data); });
}

}  // namespace

Bridge::Bridge(GtkShellApp& app) : app_(app), tickets_(post_to_main) {}

void Bridge::attach(WebKitUserContentManager* manager, const std::string& label) {
  // Setting up a script world costs a document several milliseconds; the relay's world is set up
  // once the document has been parsed, and the page's bridge holds the calls made before then.
  add_document_end_script(manager, embedded::bridge_relay_js.view(), bridge_world);
  add_document_start_script(manager, embedded::bridge_page_js.view());
  add_document_start_script(manager, embedded::services_page_js.view());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         bridge_world);
  auto endpoint = std::make_shared<Endpoint>(Endpoint{&app_, {label}, {}, {}, {}});
  remember_endpoint(manager, endpoint);
  g_signal_connect_data(
      manager, "script-message-with-reply-received::selo", G_CALLBACK(on_message),
      new std::shared_ptr<Endpoint>(endpoint),
      [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Endpoint>*>(data); },
      GConnectFlags{});
}

void Bridge::share(WebKitUserContentManager* opener_manager, WebKitUserContentManager* own_manager,
                   const std::string& label) {
  auto* endpoint = static_cast<std::shared_ptr<Endpoint>*>(
      g_object_get_data(G_OBJECT(opener_manager), endpoint_key));
  if (endpoint == nullptr) return;
  (*endpoint)->labels.push_back(label);
  // Popups of this popup find the endpoint through its content manager.
  remember_endpoint(own_manager, *endpoint);
}

}  // namespace shell::gtk
