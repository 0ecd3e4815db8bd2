#pragma once
// The web view's requests for the camera, the microphone, the screen, the location and
// notifications: answered by the program's policy, or by the person in a prompt over the window.
#include <webkit2/webkit2.h>

#include <memory>

#include "shell/site_permission.h"

namespace shell::gtk {

// Handles the view's permission requests for its whole life. Without a policy every request of
// these kinds is refused. Main thread.
void handle_permission_requests(WebKitWebView* view,
                                std::shared_ptr<const PermissionPolicy> policy);

}  // namespace shell::gtk
