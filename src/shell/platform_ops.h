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

struct PlatformOp {
  // Whether the operation may wait (for the disk, another process, the session bus). Those run on a
  // worker; the others answer on the thread the call arrives on, the main thread for small calls.
  enum class Blocking { Never, May };

  Blocking blocking;
  std::function<void(App& app, const std::shared_ptr<Window>& window, const util::Json& args,
                     Responder& responder)>
      run;
};

// The operation of that name, or nothing when there is none.
const PlatformOp* find_platform_op(std::string_view name);

}  // namespace shell
