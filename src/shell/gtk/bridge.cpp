#include "shell/gtk/bridge.h"

#include <map>

#include "shell/bridge_message.h"
#include "shell/embedded_config.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/platform_ops.h"

namespace shell::gtk {

namespace {

constexpr const char* handler_name = "selo";
constexpr const char* bridge_world = "selo-bridge";

// The reply end of one page call; released on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectPtr<JSCContext>::share(context)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }

  void answer(bool ok, const std::string& payload) {
    if (ok) {
      auto value =
          GObjectPtr<JSCValue>::adopt(jsc_value_new_string(context_.get(), payload.c_str()));
      webkit_script_message_reply_return_value(reply_, value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply_, payload.c_str());
    }
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

Responder responder_for(std::shared_ptr<PendingReply> reply) {
  return Responder([reply = std::move(reply)](bool ok, std::string payload) mutable {
    post_to_main([reply = std::move(reply), ok, payload = std::move(payload)] {
      reply->answer(ok, payload);
    });
  });
}

struct PartialMessage {
  std::string text;
  unsigned long next_index = 0;
};

// Per web view: which window it belongs to and the parts of large messages still arriving.
struct Endpoint {
  GtkShellApp* app;
  std::string label;
  std::map<std::string, PartialMessage> partial;
};

void route(GtkShellApp& app, const std::string& label, const std::string& page_url,
           std::string text, Responder responder) {
  auto message = parse_bridge_message(text);
  text = std::string();  // The parsed form is all that is needed from here on.
  if (!message) return responder.reject(message.error());

  try {
    // Names with a service prefix are platform operations, governed by the access list; the
    // program's own page commands are not.
    if (message->name.find(':') != std::string::npos) {
      if (!app.context().access_list.allows(message->name, label, page_url)) {
        return responder.reject(message->name + " not allowed on window " + label +
                                ", URL: " + page_url);
      }
      const PlatformOp* operation = find_platform_op(message->name);
      auto window = app.gtk_window_by_label(label);
      if (operation == nullptr) return responder.reject(message->name + " is not supported");
      if (!window) return responder.reject("Window not found");
      return (*operation)(app, window, message->args, responder);
    }
    PageCall call{message->name, std::move(message->args), label, std::move(responder)};
    if (!app.registrations().page_calls || !app.registrations().page_calls(app, call)) {
      call.responder.reject("Command " + call.command + " not found");
    }
  } catch (const std::exception& failure) {
    // Reaches the page only when the call was not answered yet.
    responder.reject(failure.what());
  }
}

// A part of a large message: "\x01<id> <index> <count>\n<text>". Gives the whole text once the last
// part is in; nothing while parts are missing, or an error for parts out of order. A page can keep
// only a few large messages open at a time, so an unfinished one cannot pile up memory.
constexpr std::size_t max_open_messages = 4;

util::Result<std::optional<std::string>> collect_part(Endpoint& endpoint, std::string text) {
  const auto header_end = text.find('\n');
  char id[32] = {};
  unsigned long index = 0;
  unsigned long count = 0;
  if (header_end == std::string::npos ||
      std::sscanf(text.c_str() + 1, "%31s %lu %lu", id, &index, &count) != 3 || index >= count) {
    return util::error("Invalid message part");
  }
  auto open = endpoint.partial.find(id);
  if (open == endpoint.partial.end()) {
    if (index != 0) return util::error("Invalid message part");
    if (endpoint.partial.size() >= max_open_messages)
      endpoint.partial.erase(endpoint.partial.begin());
    open = endpoint.partial.emplace(id, PartialMessage{}).first;
  }
  PartialMessage& message = open->second;
  if (index != message.next_index) {
    endpoint.partial.erase(open);
    return util::error("Invalid message part");
  }
  message.text.append(text, header_end + 1);
  ++message.next_index;
  if (index + 1 < count) return std::optional<std::string>();
  std::string complete = std::move(message.text);
  endpoint.partial.erase(open);
  return std::optional<std::string>(std::move(complete));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& endpoint = *static_cast<Endpoint*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    pending->answer(false, "Invalid message: not a string");
    return TRUE;
  }
  std::string text = take_string(jsc_value_to_string(value));
  if (!text.empty() && text.front() == '\x01') {
    auto whole = collect_part(endpoint, std::move(text));
    if (!whole) {
      pending->answer(false, whole.error());
      return TRUE;
    }
    if (!whole.value()) {
      pending->answer(true, "null");
      return TRUE;
    }
    text = std::move(*whole.value());
  }

  auto window = endpoint.app->gtk_window_by_label(endpoint.label);
  const char* uri = window ? webkit_web_view_get_uri(window->web_view()) : nullptr;
  std::string page_url = uri != nullptr ? uri : "";
  GtkShellApp& app = *endpoint.app;
  // Parsing and the command itself run off the main thread, so that a large message does not stall
  // the window.
  app.runtime().spawn([&app, label = endpoint.label, page_url = std::move(page_url),
                       text = std::move(text), pending = std::move(pending)]() mutable {
    route(app, label, page_url, std::move(text), responder_for(std::move(pending)));
  });
  return TRUE;
}

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  const std::string text(source);
  WebKitUserScript* script =
      world == nullptr
          ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
          : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace

void Bridge::attach(WebKitUserContentManager* manager, const std::string& label) {
  add_script(manager, embedded::bridge_relay_js.view(), bridge_world);
  add_script(manager, embedded::bridge_page_js.view(), nullptr);
  add_script(manager, embedded::services_page_js.view(), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         bridge_world);
  auto* endpoint = new Endpoint{&app_, label, {}};
  g_signal_connect_data(
      manager, "script-message-with-reply-received::selo", G_CALLBACK(on_message), endpoint,
      [](gpointer data, GClosure*) { delete static_cast<Endpoint*>(data); }, GConnectFlags{});
}

}  // namespace shell::gtk
