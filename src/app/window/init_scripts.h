#pragma once
#include <string>
#include <vector>

#include "app/config/selo_config.h"

namespace app {

// The eight document-start scripts of every web view, in order: the configuration script, the six
// page scripts and the custom script.
std::vector<std::string> initialization_scripts(const WindowConfig& config);

}  // namespace app
