/*
 * Renders the find bar's position as "2 of 5" or "No matches".
 */
#include "shell/find_position.h"

namespace shell {

std::string FindPosition::text() const {
  if (count_ == 0) return "No matches";
  return std::to_string(current_) + " of " + std::to_string(count_);
}

}  // namespace shell
