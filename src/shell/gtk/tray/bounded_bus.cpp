/*
 * Wires a private libdbus connection to the session bus into the GLib main loop and wraps its
 * sends and calls. The constructor opens the connection, caps the message and queue sizes,
 * installs a filter and the watch, timeout and dispatch-status callbacks, then sends Hello;
 * on_ready runs once the reply names the connection. libdbus asks for socket watches and timers
 * through the anonymous-namespace functions, each keeping its GLib source id as its data.
 * on_dispatch_status schedules on_dispatch, which handles a few messages per idle turn through
 * on_filter; Disconnected schedules on_closed, and alive_ keeps late replies from reaching a
 * destroyed object.
 */
#include "shell/gtk/tray/bounded_bus.h"

#include <gio/gio.h>
#include <glib-unix.h>

#include <utility>

namespace shell::gtk {

namespace {

// Messages read but not yet handled; libdbus stops reading the socket beyond this.
constexpr long largest_queue = 256 * 1024;
// Handled per main-loop turn, so that a flood of calls leaves the loop its other work.
constexpr int messages_per_turn = 16;

using PendingCall = OwnedPtr<DBusPendingCall, dbus_pending_call_unref>;
using ReplyHandler = std::function<void(DBusPendingCall*)>;

// Owns a DBusError for the libdbus calls that report failure through one: freed on destruction, so
// a set message is released on every return path; message() gives an empty string while none is
// set.
class BusError {
 public:
  BusError() { dbus_error_init(&error_); }
  ~BusError() { dbus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  DBusError* out() { return &error_; }
  std::string message() const { return error_.message != nullptr ? error_.message : ""; }

 private:
  DBusError error_;
};

// libdbus asks the main loop to watch its socket and to time its pending calls; each watch and
// timeout keeps the id of its GLib source as its data.
guint source_of(void* data) { return GPOINTER_TO_UINT(data); }

// Translates the GLib poll condition into libdbus watch flags so libdbus can read or write; the
// source stays until remove_watch drops it.
gboolean on_socket_ready(int, GIOCondition condition, gpointer watch) {
  unsigned int flags = 0;
  if ((condition & G_IO_IN) != 0) flags |= DBUS_WATCH_READABLE;
  if ((condition & G_IO_OUT) != 0) flags |= DBUS_WATCH_WRITABLE;
  if ((condition & G_IO_ERR) != 0) flags |= DBUS_WATCH_ERROR;
  if ((condition & G_IO_HUP) != 0) flags |= DBUS_WATCH_HANGUP;
  dbus_watch_handle(static_cast<DBusWatch*>(watch), flags);
  return G_SOURCE_CONTINUE;
}

// Source id 0 means no GLib source is attached (a disabled or new watch), so only a real one is
// removed; clearing the data keeps a later call from removing it twice.
void remove_watch(DBusWatch* watch, void*) {
  if (const guint source = source_of(dbus_watch_get_data(watch)); source != 0)
    g_source_remove(source);
  dbus_watch_set_data(watch, nullptr, nullptr);
}

// Every change first drops the old source, then adds one only while the watch is enabled, with the
// condition rebuilt from its current flags; errors and hangups are always watched. For example,
// READABLE alone gives G_IO_ERR | G_IO_HUP | G_IO_IN.
void toggle_watch(DBusWatch* watch, void*) {
  remove_watch(watch, nullptr);
  if (!dbus_watch_get_enabled(watch)) return;
  const unsigned int flags = dbus_watch_get_flags(watch);
  int condition = G_IO_ERR | G_IO_HUP;
  if ((flags & DBUS_WATCH_READABLE) != 0) condition |= G_IO_IN;
  if ((flags & DBUS_WATCH_WRITABLE) != 0) condition |= G_IO_OUT;
  const guint source = g_unix_fd_add(dbus_watch_get_unix_fd(watch),
                                     static_cast<GIOCondition>(condition), on_socket_ready, watch);
  dbus_watch_set_data(watch, GUINT_TO_POINTER(source), nullptr);
}

// A new watch has no data, so adding is toggling from no source; TRUE tells libdbus the watch was
// taken.
dbus_bool_t add_watch(DBusWatch* watch, void*) {
  toggle_watch(watch, nullptr);
  return TRUE;
}

// Repeats at the interval until libdbus disables or removes the timeout, which goes through
// remove_timeout.
gboolean on_timeout(gpointer timeout) {
  dbus_timeout_handle(static_cast<DBusTimeout*>(timeout));
  return G_SOURCE_CONTINUE;
}

void remove_timeout(DBusTimeout* timeout, void*) {
  if (const guint source = source_of(dbus_timeout_get_data(timeout)); source != 0)
    g_source_remove(source);
  dbus_timeout_set_data(timeout, nullptr, nullptr);
}

// The interval from libdbus is in milliseconds, as g_timeout_add takes it.
void toggle_timeout(DBusTimeout* timeout, void*) {
  remove_timeout(timeout, nullptr);
  if (!dbus_timeout_get_enabled(timeout)) return;
  const guint source =
      g_timeout_add(static_cast<guint>(dbus_timeout_get_interval(timeout)), on_timeout, timeout);
  dbus_timeout_set_data(timeout, GUINT_TO_POINTER(source), nullptr);
}

dbus_bool_t add_timeout(DBusTimeout* timeout, void*) {
  toggle_timeout(timeout, nullptr);
  return TRUE;
}

}  // namespace

// A private connection has to be closed by its owner before its last reference is dropped.
void BoundedBus::Release::operator()(DBusConnection* connection) const {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

// Each early return leaves connection_ empty with `error` set, so connected() reports false.
BoundedBus::BoundedBus(Handlers handlers, std::string& error) : handlers_(std::move(handlers)) {
  ErrorSlot address_error;
  const GCharPtr address(
      g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, address_error.out()));
  if (!address) {
    error = address_error.message();
    return;
  }
  BusError open_error;
  connection_.reset(dbus_connection_open_private(address.get(), open_error.out()));
  if (!connection_) {
    error = open_error.message();
    return;
  }
  DBusConnection* connection = connection_.get();
  // Otherwise libdbus would end the process when the bus goes away; on_closed reports it instead.
  dbus_connection_set_exit_on_disconnect(connection, FALSE);
  dbus_connection_set_max_message_size(connection, largest_message);
  dbus_connection_set_max_received_size(connection, largest_queue);
  dbus_connection_add_filter(connection, on_filter, this, nullptr);
  dbus_connection_set_watch_functions(connection, add_watch, remove_watch, toggle_watch, nullptr,
                                      nullptr);
  dbus_connection_set_timeout_functions(connection, add_timeout, remove_timeout, toggle_timeout,
                                        nullptr, nullptr);
  dbus_connection_set_dispatch_status_function(connection, on_dispatch_status, this, nullptr);
  // libdbus reports only changes of dispatch status, so the status already at hand is checked once
  // here.
  on_dispatch_status(connection, dbus_connection_get_dispatch_status(connection), this);
  // The bus takes nothing else before Hello; what is sent after it is queued behind it.
  const BusMessage hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                      DBUS_INTERFACE_DBUS, "Hello"));
  call(hello.get(), [this](DBusMessage* reply) {
    const char* name = nullptr;
    // Refused: the bus closes the connection, and on_closed follows.
    if (dbus_message_get_type(reply) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
      return;
    // Hello is sent by hand, so the unique name the bus gave has to be recorded on the connection
    // here.
    dbus_bus_set_unique_name(connection_.get(), name);
    if (handlers_.on_ready) handlers_.on_ready();
  });
}

// alive_ goes first so closures of calls still pending inside libdbus find their weak pointer
// expired; the idle sources and the filter hold a raw `this` and are removed before the connection
// closes.
BoundedBus::~BoundedBus() {
  alive_.reset();
  if (dispatch_source_ != 0) g_source_remove(dispatch_source_);
  if (closed_source_ != 0) g_source_remove(closed_source_);
  if (!connection_) return;
  dbus_connection_set_dispatch_status_function(connection_.get(), nullptr, nullptr, nullptr);
  dbus_connection_remove_filter(connection_.get(), on_filter, this);
  // Closing removes the watches and timeouts from the main loop.
  connection_.reset();
}

// No reply is awaited; without a connection the message is dropped.
void BoundedBus::send(DBusMessage* message) {
  if (connection_) dbus_connection_send(connection_.get(), message, nullptr);
}

void BoundedBus::call(DBusMessage* message, std::function<void(DBusMessage* reply)> on_reply) {
  DBusPendingCall* started = nullptr;
  // Fails only on a closed connection, whose on_closed is on its way.
  if (!connection_ ||
      !dbus_connection_send_with_reply(connection_.get(), message, &started,
                                       DBUS_TIMEOUT_USE_DEFAULT) ||
      started == nullptr)
    return;
  // Drops this function's reference; the connection keeps the pending call until it completes.
  const PendingCall pending(started);
  // libdbus owns the handler from here and frees it with the pending call.
  auto* handler = new ReplyHandler(
      [alive = std::weak_ptr<bool>(alive_), on_reply = std::move(on_reply)](DBusPendingCall* done) {
        const BusMessage reply(dbus_pending_call_steal_reply(done));
        if (reply && !alive.expired()) on_reply(reply.get());
      });
  dbus_pending_call_set_notify(
      pending.get(),
      [](DBusPendingCall* done, void* data) { (*static_cast<ReplyHandler*>(data))(done); }, handler,
      [](void* data) { delete static_cast<ReplyHandler*>(data); });
}

// Runs for each dispatched message. The local Disconnected signal schedules on_closed at most
// once, on an idle source, so the owner can destroy this object outside of dispatch;
// NOT_YET_HANDLED lets libdbus answer an unhandled method call with an error.
DBusHandlerResult BoundedBus::on_filter(DBusConnection*, DBusMessage* message, void* data) {
  auto* self = static_cast<BoundedBus*>(data);
  if (dbus_message_is_signal(message, DBUS_INTERFACE_LOCAL, "Disconnected")) {
    if (self->closed_source_ == 0) self->closed_source_ = g_idle_add(on_closed, self);
    return DBUS_HANDLER_RESULT_HANDLED;
  }
  return self->handlers_.on_message(message) ? DBUS_HANDLER_RESULT_HANDLED
                                             : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

void BoundedBus::on_dispatch_status(DBusConnection*, DBusDispatchStatus status, void* data) {
  auto* self = static_cast<BoundedBus*>(data);
  // dispatch_source_ keeps a second idle source from being stacked on a running one.
  if (status == DBUS_DISPATCH_DATA_REMAINS && self->dispatch_source_ == 0)
    self->dispatch_source_ = g_idle_add(on_dispatch, self);
}

// With 40 messages queued, turns handle 16, 16, then 8; the last dispatch returns no DATA_REMAINS,
// the source ends and dispatch_source_ is zeroed so on_dispatch_status can start a new one.
gboolean BoundedBus::on_dispatch(gpointer data) {
  auto* self = static_cast<BoundedBus*>(data);
  for (int handled = 0; handled < messages_per_turn; ++handled) {
    if (dbus_connection_dispatch(self->connection_.get()) != DBUS_DISPATCH_DATA_REMAINS) {
      self->dispatch_source_ = 0;
      return G_SOURCE_REMOVE;
    }
  }
  return G_SOURCE_CONTINUE;
}

gboolean BoundedBus::on_closed(gpointer data) {
  auto* self = static_cast<BoundedBus*>(data);
  // Zeroed first so a destructor run from the handler does not remove this source while it runs.
  self->closed_source_ = 0;
  // The owner may end this object in the handler: nothing of it is touched after.
  const auto handler = self->handlers_.on_closed;
  if (handler) handler();
  return G_SOURCE_REMOVE;
}

}  // namespace shell::gtk
