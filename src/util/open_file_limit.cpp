/*
 * Sets the soft open-file limit to the hard one; a failed read or equal limits skip it.
 */
#include "util/open_file_limit.h"

#include <sys/resource.h>

namespace util {

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace util
