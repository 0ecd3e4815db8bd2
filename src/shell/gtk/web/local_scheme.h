#pragma once
#include <webkit2/webkit2.h>

#include <span>

#include "shell/embedded_data.h"

namespace shell::gtk {

// Serves the compiled-in front-end files under "selo://localhost/<path>".
void register_local_scheme(WebKitWebContext* context, std::span<const EmbeddedFile> files);

}  // namespace shell::gtk
