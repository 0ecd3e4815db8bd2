#pragma once
// A connection of its own to the session bus whose incoming messages are bounded before they are
// read: for services that any program of the session may call. GDBus takes every incoming message
// apart into a tree of values on its worker thread before a handler sees it, so one call of a few
// MiB grew the process by a hundred MiB that the allocator kept. libdbus reads the header first: a
// message longer than `largest_message` is never read, the connection is dropped instead (the
// caller gets the bus's NoReply error) and `on_closed` lets the owner connect anew. sd-bus was the
// other choice: it leaves a message as bytes too, but reads every message whole into one buffer,
// up to 128 MiB, and has no limit per connection. Driven by the GLib main loop, a few messages a
// turn; every call out is asynchronous.
#include <dbus/dbus.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

using BusMessage = OwnedPtr<DBusMessage, dbus_message_unref>;

// Main thread only.
class BoundedBus {
 public:
  // Far more than any call of a tray host; the bus itself allows 128 MiB.
  static constexpr long largest_message = 64 * 1024;

  struct Handlers {
    // Every incoming method call and signal, in order; returns whether it was handled.
    std::function<bool(DBusMessage*)> on_message;
    // The bus gave the connection its name: calls may be made now.
    std::function<void()> on_ready;
    // The connection is gone (the bus closed it, or a message was too long). Called after the
    // current dispatch, never from inside the destructor.
    std::function<void()> on_closed;
  };

  // Connects to the session bus; `error` is set when that fails at once.
  BoundedBus(Handlers handlers, std::string& error);
  ~BoundedBus();
  BoundedBus(const BoundedBus&) = delete;
  BoundedBus& operator=(const BoundedBus&) = delete;

  bool connected() const { return connection_ != nullptr; }
  void send(DBusMessage* message);
  // Sends a method call; `on_reply` gets the reply or an error message (never after the
  // connection is gone).
  void call(DBusMessage* message, std::function<void(DBusMessage* reply)> on_reply);

 private:
  struct Release {
    void operator()(DBusConnection* connection) const;
  };

  static DBusHandlerResult on_filter(DBusConnection*, DBusMessage* message, void* self);
  static void on_dispatch_status(DBusConnection*, DBusDispatchStatus status, void* self);
  static gboolean on_dispatch(gpointer self);
  static gboolean on_closed(gpointer self);

  Handlers handlers_;
  std::unique_ptr<DBusConnection, Release> connection_;
  guint dispatch_source_ = 0;
  guint closed_source_ = 0;
  // Shared with the closures of pending calls, which may outlive this object inside libdbus.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace shell::gtk
