#pragma once
// A key combination that reaches the application from anywhere on the desktop.
#include <functional>
#include <string>

#include "shell/accelerator.h"

namespace shell {

class App;

enum class KeyState { Pressed, Released };

// Called on the main thread for the press and for the release of the combination. Holding the
// keys reports one press: the keyboard's automatic repeat is not passed on.
using GlobalShortcutHandler =
    std::function<void(App& app, const Accelerator& fired, KeyState state)>;
// Why the desktop did not give the combination after all, where it answers only later.
using GlobalShortcutFailure = std::function<void(const std::string& error)>;

}  // namespace shell
