#pragma once
// The script message handler of the page bridge. Calls arrive through a handler that lives in an
// isolated script world, reached only by a relay script of the top-level frame, so frames of other
// origins cannot call the native side; the portable router (shell/bridge_router.h) does the rest.
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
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
  // The web view of window `label` runs with the content manager `manager` another window's view
  // set up, and so reaches the native side through that window's bridge.
  void join(WebKitUserContentManager* manager, const std::string& label);
  // Window `label` is a popup: its web view is related to one whose content manager is
  // `opener_manager`, and WebKit runs a page's popups with the opener's user content, whatever the
  // popup's own content manager says.
  void share(WebKitUserContentManager* opener_manager, WebKitUserContentManager* own_manager,
             const std::string& label);
  // The tickets of binary bodies that pages send with their calls.
  ByteTickets& tickets() { return router_.tickets(); }
  // Window `label` is gone: the transfers of its pages end, and its bridge speaks for the windows
  // that share it and are left.
  void window_closed(const std::string& label);

 private:
  // BridgeHost
  bool on_main_thread() const override;
  void post_to_main(std::function<void()> work) override;
  void check_every(std::chrono::seconds interval, std::function<bool()> check) override;
  void read_document_token(const std::string& label,
                           std::function<void(std::optional<std::string>)> done) override;

  FindWebView find_web_view_;
  BridgeRouter router_;
  // The endpoint each window's pages call through; the content managers that speak for it own it.
  std::map<std::string, std::weak_ptr<BridgeEndpoint>> endpoints_;
};

}  // namespace shell::gtk
