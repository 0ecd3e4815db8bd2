#pragma once
// Which top-level windows may run their pages in one web process. A window built related to
// another's web view runs in that view's web process and session, with the same page scripts (its
// content manager); the settings stay each view's own.
#include <string>
#include <vector>

#include "shell/window_spec.h"

namespace shell {

// What the windows of one web process must have in common.
struct SharedProcessTerms {
  // Run in every document of each view of the content manager.
  std::vector<std::string> init_scripts;
  bool drag_drop = true;
  // A related view runs in its relative's session, whatever the window was built to use.
  bool incognito = false;
  // The program's own documents are trusted by the access list: they never share a process with a
  // web site's.
  bool pages_may_open_local_scheme = true;
  // SharedArrayBuffer gives pages a timer fine enough to read the memory of their process, which
  // would hold the pages of a window that was never allowed it.
  EngineFeatures engine_features;
  bool operator==(const SharedProcessTerms&) const = default;
};

SharedProcessTerms shared_process_terms(const WindowSpec& spec);

}  // namespace shell
