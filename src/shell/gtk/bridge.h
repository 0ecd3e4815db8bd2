#pragma once
// The native end of the page bridge. Calls arrive through a script message handler that lives in an
// isolated script world, reached only by a relay script of the top-level frame, so frames of other
// origins cannot call the native side. Each call is parsed on a worker thread, checked against the
// access list when it names a platform operation, and settled exactly once from the main thread.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/byte_tickets.h"

namespace shell::gtk {

class GtkShellApp;

class Bridge {
 public:
  explicit Bridge(GtkShellApp& app);

  // Adds the bridge's page scripts (before any other script) and its message handler to the content
  // manager of the web view of window `label`.
  void attach(WebKitUserContentManager* manager, const std::string& label);
  // Window `label` is a popup: its web view is related to one whose content manager is
  // `opener_manager`, and WebKit runs related views with the opener's user content, so the popup's
  // pages reach the native side through the opener's bridge.
  void share(WebKitUserContentManager* opener_manager, WebKitUserContentManager* own_manager,
             const std::string& label);
  // The tickets of binary bodies that pages send with their calls.
  ByteTickets& tickets() { return tickets_; }
  // Window `label` is gone: the transfers of its pages end.
  void window_closed(const std::string& label) { tickets_.close_window(label); }

 private:
  GtkShellApp& app_;
  ByteTickets tickets_;
};

}  // namespace shell::gtk
