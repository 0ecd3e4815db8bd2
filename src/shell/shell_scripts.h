#pragma once
// The page scripts the window shell installs itself (the page bridge and the drop of files from
// another program), compiled in at build time beside the program's configuration.
#include "shell/embedded_data.h"

namespace embedded {

extern const shell::EmbeddedText bridge_page_js;
extern const shell::EmbeddedText bridge_relay_js;
extern const shell::EmbeddedText services_page_js;
extern const shell::EmbeddedText dropped_files_js;

}  // namespace embedded
