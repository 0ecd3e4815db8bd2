#pragma once
// The compiled context: identity, images, front-end files and the access list, taken over by the
// window shell when the application is built.
#include <span>
#include <string>

#include "shell/access_list.h"
#include "shell/embedded_data.h"

namespace shell {

struct Identity {
  std::string product_name;
  std::string identifier;
  std::string version;
};

struct Context {
  Identity identity;
  // The window icon at a few sizes, smallest first.
  std::span<const EmbeddedImage> window_icons;
  std::span<const EmbeddedFile> frontend_files;
  AccessList access_list;
};

}  // namespace shell
