/*
 * Binds one global shortcut through the desktop portal as a chain of asynchronous steps driven by
 * the bus. Watching the portal's name starts it: each appearance sends CreateSession, whose
 * Response, caught on a request path built from a token, leads to BindShortcuts on the session it
 * returns. Each request is tracked by one Response subscription, one cancellable and its method
 * name, all dropped together by forget_request before the next request and at teardown. Activated
 * and Deactivated signals for that session and shortcut then reach the handler, and fail reports
 * at most one failure.
 */
#include "shell/gtk/desktop/portal_shortcut.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "shell/gtk/desktop/key_names.h"

namespace shell::gtk {

namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* shortcuts_interface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* create_session = "CreateSession";
constexpr const char* bind_shortcuts = "BindShortcuts";
// The one shortcut the program binds; the desktop may have given it other keys.
constexpr const char* shortcut_id = "activate";
constexpr const char* no_shortcuts = "this desktop gives programs no global shortcuts";

// The XDG shortcuts notation: the modifiers, then the key's XKB name, joined by "+".
std::string trigger(const Accelerator& accelerator) {
  // Modifiers are always written in the same order, whatever the accelerator: Ctrl and Shift with
  // the keyval a give "CTRL+SHIFT+a". A keyval GDK has no name for leaves only the modifiers.
  const KeyCombination combination = key_combination(accelerator);
  std::string text;
  if ((combination.modifiers & GDK_CONTROL_MASK) != 0) text += "CTRL+";
  if ((combination.modifiers & GDK_MOD1_MASK) != 0) text += "ALT+";
  if ((combination.modifiers & GDK_SHIFT_MASK) != 0) text += "SHIFT+";
  if ((combination.modifiers & GDK_SUPER_MASK) != 0) text += "LOGO+";
  const char* name = gdk_keyval_name(combination.keyval);
  return text + (name != nullptr ? name : "");
}

// The portal answers a request on a path made of the caller's unique name and the request's token;
// the answer is listened for before the request is sent, so that it cannot come first.
std::string request_path(GDBusConnection* bus, const std::string& token) {
  // A unique name such as ":1.42" loses its leading colon and its dots become underscores, so
  // token "selo3" gives the path ending in "/request/1_42/selo3".
  std::string sender = g_dbus_connection_get_unique_name(bus);
  sender.erase(0, 1);
  std::replace(sender.begin(), sender.end(), '.', '_');
  return std::string(portal_path) + "/request/" + sender + "/" + token;
}

// These four remote errors mean the bus has no portal or the portal has no GlobalShortcuts, and
// are reported as the desktop lacking shortcuts; any other error, or one with no remote name,
// counts as a portal failure.
bool is_missing_there(const GError* error) {
  OwnedPtr<char, g_free> name(g_dbus_error_get_remote_error(error));
  if (!name) return false;
  const std::string_view text(name.get());
  return text == "org.freedesktop.DBus.Error.UnknownMethod" ||
         text == "org.freedesktop.DBus.Error.UnknownInterface" ||
         text == "org.freedesktop.DBus.Error.UnknownObject" ||
         text == "org.freedesktop.DBus.Error.ServiceUnknown";
}

}  // namespace

PortalShortcut::PortalShortcut(GDBusConnection* bus, Accelerator accelerator, Handler handler,
                               Failure on_failure)
    : bus_(GObjectPtr<GDBusConnection>::share(bus)),
      accelerator_(std::move(accelerator)),
      handler_(std::move(handler)),
      on_failure_(std::move(on_failure)) {
  // Subscribed for the object's whole life, across sessions and portal restarts; on_key_signal
  // picks out the signals of the current session and shortcut.
  key_signals_ = g_dbus_connection_signal_subscribe(bus, portal_name, shortcuts_interface, nullptr,
                                                    portal_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    on_key_signal, this, nullptr);
  // A portal that can be started on demand is started; one that cannot be counts as gone.
  name_watch_ =
      g_bus_watch_name_on_connection(bus, portal_name, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                                     on_portal_appeared, on_portal_vanished, this, nullptr);
}

// Cancelling the pending call first makes its completion see a cancelled error and leave the
// object alone; the name watch and key subscription are then removed so their callbacks stop
// reaching this object.
PortalShortcut::~PortalShortcut() {
  forget_request();
  forget_session();
  g_bus_unwatch_name(name_watch_);
  g_dbus_connection_signal_unsubscribe(bus_.get(), key_signals_);
}

void PortalShortcut::on_portal_appeared(GDBusConnection*, const char*, const char*, gpointer data) {
  auto& self = *static_cast<PortalShortcut*>(data);
  // A portal that comes back has forgotten the session of its earlier run.
  self.forget_request();
  self.session_handle_.clear();
  // A press whose release never arrived must not block the next press.
  self.held_ = false;
  // Each request takes a new token, so its request path, and the Response heard there, differs
  // from every earlier one; the same token also names the session.
  const std::string token = "selo" + std::to_string(++self.next_token_);
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "session_handle_token",
                        g_variant_new_string(token.c_str()));
  self.request(create_session, token, g_variant_new("(a{sv})", &options));
}

void PortalShortcut::on_portal_vanished(GDBusConnection*, const char*, gpointer data) {
  auto& self = *static_cast<PortalShortcut*>(data);
  // A pending request or a held session means the portal had been reached; otherwise it vanished
  // without ever answering, as when it cannot be started, and the desktop is taken to have no
  // shortcuts.
  const bool was_there = self.response_signal_ != 0 || !self.session_handle_.empty();
  self.forget_request();
  self.session_handle_.clear();
  self.held_ = false;
  self.fail(was_there ? "the desktop portal left the session bus" : no_shortcuts);
}

void PortalShortcut::request(const char* method, const std::string& token, GVariant* parameters) {
  // Only one request is tracked at a time: one still pending is cancelled and its Response no
  // longer listened for.
  forget_request();
  pending_method_ = method;
  response_signal_ = g_dbus_connection_signal_subscribe(
      bus_.get(), portal_name, "org.freedesktop.portal.Request", "Response",
      request_path(bus_.get(), token).c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, this,
      nullptr);
  // A fresh cancellable per request, so forget_request stops only this call.
  cancellable_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  // A successful reply only means the request was accepted; its returned handle is not used, since
  // the path is already known from the token, and the outcome arrives in on_response.
  g_dbus_connection_call(bus_.get(), portal_name, portal_path, shortcuts_interface, method,
                         parameters, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         cancellable_.get(), on_request_sent, this);
}

void PortalShortcut::on_request_sent(GObject* bus, GAsyncResult* result, gpointer data) {
  ErrorSlot error;
  OwnedPtr<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, error.out()));
  if (reply) return;
  // Cancelled: the request was dropped, and the object may be gone with it.
  if (g_error_matches(*error.out(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // Only past the cancellation check is the object known to still exist.
  auto& self = *static_cast<PortalShortcut*>(data);
  self.forget_request();
  self.fail(is_missing_there(*error.out()) ? no_shortcuts
                                           : "the desktop portal failed: " + error.message());
}

void PortalShortcut::on_response(GDBusConnection*, const char*, const char*, const char*,
                                 const char*, GVariant* parameters, gpointer data) {
  auto& self = *static_cast<PortalShortcut*>(data);
  // Any other shape is ignored and the request stays pending.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 0;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &code, &results);
  // The "@" format hands back a new reference, taken here so it is released after answered
  // returns.
  const OwnedPtr<GVariant, g_variant_unref> owned(results);
  self.answered(code, results);
}

void PortalShortcut::answered(guint32 code, GVariant* results) {
  // Taking the method clears it, and the subscription goes next, so the request is finished
  // whatever the answer says.
  const std::string method = std::exchange(pending_method_, {});
  forget_request();
  if (method == create_session) {
    const char* handle = nullptr;
    // A code of 0 means the request was granted; any other code, or results without a session
    // handle, ends the attempt.
    if (code != 0 || !g_variant_lookup(results, "session_handle", "&s", &handle)) {
      return fail("the desktop portal opened no session for global shortcuts");
    }
    session_handle_ = handle;
    // The bind request needs its own token, so its Response comes on a new path.
    const std::string token = "selo" + std::to_string(++next_token_);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "description",
                          g_variant_new_string("Show or hide the window"));
    // The preferred trigger is only a wish: the desktop may bind other keys, which is why key
    // signals are matched by shortcut id, not by keys.
    g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                          g_variant_new_string(trigger(accelerator_).c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut_id, &properties);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    request(bind_shortcuts, token,
            g_variant_new("(oa(sa{sv})sa{sv})", session_handle_.c_str(), &shortcuts, "", &options));
    return;
  }
  // A successful bind needs nothing more here, since presses then arrive as signals.
  if (method == bind_shortcuts && code != 0) {
    fail("the desktop did not give " + to_text(accelerator_));
  }
}

void PortalShortcut::on_key_signal(GDBusConnection*, const char*, const char*, const char*,
                                   const char* signal, GVariant* parameters, gpointer data) {
  auto& self = *static_cast<PortalShortcut*>(data);
  // Activated and Deactivated carry a session handle, shortcut id, timestamp and options; signals
  // of other shapes are ignored.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
  const char* session = nullptr;
  const char* id = nullptr;
  g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
  // Signals for another session, such as one from before the portal restarted, or for another
  // shortcut id are dropped.
  if (self.session_handle_ != session || std::string_view(id) != shortcut_id) return;
  const std::string_view name(signal);
  // Only the first of the presses a held key may bring counts, and a release only after it.
  if (name == "Activated" && !self.held_) {
    self.held_ = true;
    self.handler_(self.accelerator_, KeyState::Pressed);
  } else if (name == "Deactivated" && self.held_) {
    self.held_ = false;
    self.handler_(self.accelerator_, KeyState::Released);
  }
}

void PortalShortcut::fail(const std::string& error) {
  // failed_ is never reset, so after the portal returns and rebinds, a later failure is not
  // reported.
  if (failed_) return;
  failed_ = true;
  on_failure_(error);
}

void PortalShortcut::forget_request() {
  // Cancelling makes on_request_sent return early; the checks let this run when nothing is
  // pending, as at teardown and before each request.
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  cancellable_ = {};
  if (response_signal_ != 0) g_dbus_connection_signal_unsubscribe(bus_.get(), response_signal_);
  response_signal_ = 0;
}

void PortalShortcut::forget_session() {
  // There is nothing to close before CreateSession has answered or after the portal vanished.
  if (session_handle_.empty()) return;
  // Nobody waits for the answer: the portal closes the session with the connection anyway.
  g_dbus_connection_call(bus_.get(), portal_name, session_handle_.c_str(),
                         "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  session_handle_.clear();
}

}  // namespace shell::gtk
