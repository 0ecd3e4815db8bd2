#include "util/open_file_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

rlimit open_file_limit() {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  return limit;
}

TEST(OpenFileLimit, the_soft_limit_is_raised_to_the_hard_one) {
  const rlimit before = open_file_limit();
  if (before.rlim_max < 128) GTEST_SKIP() << "the hard limit leaves no room to lower the soft one";
  rlimit lowered = before;
  lowered.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

  util::raise_open_file_limit();
  const rlimit after = open_file_limit();
  EXPECT_EQ(after.rlim_cur, before.rlim_max);
  EXPECT_EQ(after.rlim_max, before.rlim_max);
  setrlimit(RLIMIT_NOFILE, &before);
}

}  // namespace
