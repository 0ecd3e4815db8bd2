#pragma once
// The program's own page in place of one that failed to load: what happened, the address and a
// button that tries again, in Chinese or English.
#include <string>
#include <string_view>

#include "shell/load_failure.h"

namespace app {

enum class PageLanguage { English, Chinese };

std::string load_error_page(shell::LoadFailure failure, std::string_view address,
                            PageLanguage language);

}  // namespace app
