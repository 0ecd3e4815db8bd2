#pragma once
// Platform operations that pages may call through the bridge, when the access list allows it. Their
// names are "<service>:<operation>". They use only the App and Window interfaces, so every backend
// shares them; an operation keeps the responder (moves it) only when it answers later.
#include <functional>
#include <memory>
#include <string_view>

#include "shell/page_call.h"

namespace shell {

class App;
class Window;

using PlatformOp = std::function<void(App& app, const std::shared_ptr<Window>& window,
                                      const util::Json& args, Responder& responder)>;

// The operation of that name, or nothing when there is none.
const PlatformOp* find_platform_op(std::string_view name);

}  // namespace shell
