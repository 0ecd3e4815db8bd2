#pragma once
// Platform operations that pages may call through the bridge, when the access list allows it. Their
// names are "<service>:<operation>"; an operation keeps the responder (moves it) only when it
// answers later.
#include <functional>
#include <memory>
#include <string>

#include "shell/page_call.h"

namespace shell::gtk {

class GtkShellApp;
class GtkShellWindow;

using PlatformOp =
    std::function<void(GtkShellApp& app, const std::shared_ptr<GtkShellWindow>& window,
                       const util::Json& args, Responder& responder)>;

// The operation of that name, or nothing when there is none.
const PlatformOp* find_platform_op(const std::string& name);

}  // namespace shell::gtk
