#include "shell/gtk/web/bridge.h"

#include "shell/gtk/main_thread.h"
#include "shell/gtk/web/webview.h"
#include "shell/shell_scripts.h"

namespace shell::gtk {

namespace {

constexpr const char* handler_name = "selo";
constexpr const char* bridge_world = "selo-bridge";
constexpr const char* endpoint_key = "selo-bridge-endpoint";
constexpr const char* opener_content_key = "selo-opener-content";

// The reply end of one page call; released on the main thread.
class PendingReply : public BridgeReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(GObjectPtr<JSCContext>::share(context)) {}

  void answer(bool ok, const std::string& payload) override {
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

// What the message handler of one content manager holds.
struct Handler {
  BridgeRouter* router;
  std::shared_ptr<BridgeEndpoint> endpoint;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto& handler = *static_cast<Handler*>(data);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  if (!jsc_value_is_string(value)) {
    pending->answer(false, "Invalid message: not a string");
    return TRUE;
  }
  const GCharPtr text(jsc_value_to_string(value));
  handler.router->receive(handler.endpoint, text ? text.get() : "", std::move(pending));
  return TRUE;
}

// Each content manager that speaks for an endpoint keeps a reference to it.
void remember_endpoint(WebKitUserContentManager* manager,
                       const std::shared_ptr<BridgeEndpoint>& endpoint) {
  g_object_set_data_full(
      G_OBJECT(manager), endpoint_key, new std::shared_ptr<BridgeEndpoint>(endpoint),
      [](gpointer data) { delete static_cast<std::shared_ptr<BridgeEndpoint>*>(data); });
}

std::shared_ptr<BridgeEndpoint>* endpoint_of(WebKitUserContentManager* manager) {
  return static_cast<std::shared_ptr<BridgeEndpoint>*>(
      g_object_get_data(G_OBJECT(manager), endpoint_key));
}

}  // namespace

Bridge::Bridge(App& app, const AccessList& access_list, PageCallHandler page_calls,
               FindWebView find_web_view)
    : find_web_view_(std::move(find_web_view)),
      router_(app, *this, access_list, std::move(page_calls)) {}

void Bridge::attach(WebKitUserContentManager* manager, const std::string& label) {
  // Setting up a script world costs a document several milliseconds; the relay's world is set up
  // once the document has been parsed, and the page's bridge holds the calls made before then.
  add_document_end_script(manager, embedded::bridge_relay_js.view(), bridge_world);
  add_document_start_script(manager, embedded::bridge_page_js.view());
  add_document_start_script(manager, embedded::services_page_js.view());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         bridge_world);
  auto endpoint = BridgeRouter::open_endpoint(label);
  remember_endpoint(manager, endpoint);
  endpoints_[label] = endpoint;
  g_signal_connect_data(
      manager, "script-message-with-reply-received::selo", G_CALLBACK(on_message),
      new Handler{&router_, std::move(endpoint)},
      [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); }, GConnectFlags{});
}

void Bridge::join(WebKitUserContentManager* manager, const std::string& label) {
  auto* endpoint = endpoint_of(manager);
  if (endpoint == nullptr) return;
  BridgeRouter::join(**endpoint, label);
  endpoints_[label] = *endpoint;
}

void Bridge::share(WebKitUserContentManager* opener_manager, WebKitUserContentManager* own_manager,
                   const std::string& label) {
  auto* endpoint = endpoint_of(opener_manager);
  if (endpoint == nullptr) return;
  join(opener_manager, label);
  // Popups of this popup find the endpoint through its content manager, which also keeps the
  // opener's alive: the popup's pages go on running with the opener's scripts and message handler
  // after the opener has closed.
  remember_endpoint(own_manager, *endpoint);
  g_object_set_data_full(G_OBJECT(own_manager), opener_content_key, g_object_ref(opener_manager),
                         g_object_unref);
}

void Bridge::window_closed(const std::string& label) {
  router_.window_closed(label);
  const auto found = endpoints_.find(label);
  if (found == endpoints_.end()) return;
  if (auto endpoint = found->second.lock()) BridgeRouter::leave(*endpoint, label);
  endpoints_.erase(found);
}

bool Bridge::on_main_thread() const { return gtk::on_main_thread(); }

void Bridge::post_to_main(std::function<void()> work) { gtk::post_to_main(std::move(work)); }

void Bridge::check_every(std::chrono::seconds interval, std::function<bool()> check) {
  using Check = std::function<bool()>;
  g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(interval.count()),
      [](gpointer data) {
        return (*static_cast<Check*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      new Check(std::move(check)), [](gpointer data) { delete static_cast<Check*>(data); });
}

// The token lives in the relay's world, where the page's scripts cannot reach it.
void Bridge::read_document_token(const std::string& label,
                                 std::function<void(std::optional<std::string>)> done) {
  using Done = std::function<void(std::optional<std::string>)>;
  const auto view = find_web_view_(label);
  if (!view) return done(std::nullopt);
  webkit_web_view_evaluate_javascript(
      view.get(), "globalThis.__seloBridgeToken", -1, bridge_world, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<Done> answer(static_cast<Done*>(data));
        auto value = GObjectPtr<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        if (!value || !jsc_value_is_string(value.get())) return (*answer)(std::nullopt);
        (*answer)(take_string(jsc_value_to_string(value.get())));
      },
      new Done(std::move(done)));
}

}  // namespace shell::gtk
