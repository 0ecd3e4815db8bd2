# Warnings for the project's own code; third-party headers come in as system headers.
add_library(selo_warnings INTERFACE)
target_compile_options(selo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror
  -Wsuggest-override -Wmissing-declarations -Wimplicit-fallthrough -Wformat=2
  -Wnon-virtual-dtor
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)
