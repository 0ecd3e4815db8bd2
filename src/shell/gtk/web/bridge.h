#pragma once
// The script message handler of the page bridge. Calls arrive through a handler that lives in an
// isolated script world, reached only by a relay script of the top-level frame, so frames of other
// origins cannot call the native side; the portable router (shell/bridge_router.h) does the rest.
#include <webkit2/webkit2.h>

#include <string>

#include "shell/bridge_router.h"
#include "shell/gtk/gobject_ptr.h"

namespace shell::gtk {

class Bridge : private BridgeHost {
 public:
  // The web view of window `label`, if it is still there.
  using FindWebView = std::function<GObjectPtr<WebKitWebView>(const std::string& label)>;

  // `app` is what page commands are given, `access_list` who may call what, `page_calls` the
  // program's page commands.
  Bridge(App& app, const AccessList& access_list, PageCallHandler page_calls,
         FindWebView find_web_view);

  // Adds the bridge's page scripts (before any other script) and its message handler to the content
  // manager of the web view of window `label`.
  void attach(WebKitUserContentManager* manager, const std::string& label);
  // Window `label` is a popup: its web view is related to one whose content manager is
  // `opener_manager`, and WebKit runs related views with the opener's user content, so the popup's
  // pages reach the native side through the opener's bridge.
  void share(WebKitUserContentManager* opener_manager, WebKitUserContentManager* own_manager,
             const std::string& label);
  // The tickets of binary bodies that pages send with their calls.
  ByteTickets& tickets() { return router_.tickets(); }
  // Window `label` is gone: the transfers of its pages end.
  void window_closed(const std::string& label) { router_.window_closed(label); }

 private:
  // BridgeHost
  bool on_main_thread() const override;
  void post_to_main(std::function<void()> work) override;
  void check_every(std::chrono::seconds interval, std::function<bool()> check) override;
  void read_document_token(const std::string& label,
                           std::function<void(std::optional<std::string>)> done) override;

  FindWebView find_web_view_;
  BridgeRouter router_;
};

}  // namespace shell::gtk
