#pragma once
#include "shell/access_list.h"

namespace app {

// What pages may call of the platform: the main window's pages on https sites move the window,
// switch fullscreen, open URLs externally, and use notifications and path helpers; nothing else.
shell::AccessList page_access_list();

}  // namespace app
