#include "shell/shared_web_process.h"

namespace shell {

SharedProcessTerms shared_process_terms(const WindowSpec& spec) {
  return {spec.init_scripts, spec.drag_drop, spec.incognito, spec.pages_may_open_local_scheme,
          spec.engine_features};
}

}  // namespace shell
