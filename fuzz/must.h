#pragma once
// What a fuzz target asserts: a broken promise stops the run with the condition's text.
#include <cstdio>
#include <cstdlib>

#define MUST(condition)                                                                    \
  do {                                                                                     \
    if (!(condition)) {                                                                    \
      std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                        \
    }                                                                                      \
  } while (false)
