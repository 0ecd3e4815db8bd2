#pragma once
// The tray icon (status notifier) as the program describes it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/menu.h"

namespace shell {

struct TrayIcon {
  // Own items and separators only; events of these items reach `on_item` and nothing else.
  std::vector<MenuItem> items;
  // An image file; when it is empty, or cannot be read or decoded, or is unreasonably large, the
  // application's window icon is shown instead.
  std::filesystem::path image;
  MenuHandler on_item;
  // The icon itself was clicked with the primary button (once per click), with the desktop's
  // activation token for the click where the tray host gave one (else empty).
  std::function<void(App& app, const std::string& activation_token)> on_activate;
  // No tray host took the icon within a few seconds of its start (the desktop has none, or there
  // is no session bus). Called once; the icon still registers with a host that appears later.
  std::function<void(App& app)> on_unseen;
};

}  // namespace shell
