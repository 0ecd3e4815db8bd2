# Runs at the end of `cmake --install`. Removes the files that an earlier install of this package put
# into the prefix and this install did not put there again (an icon size, a file that was renamed),
# then records what this install put there for the next one. Files of other packages are never
# touched: only paths in the record are candidates for removal.
#
# A staged install (DESTDIR set, as for the Debian package) is left alone: the package manager it is
# made for keeps its own list of files and removes stale ones on upgrade.
#
# Expects HARLUNE_INSTALL_RECORD, the record's path relative to the prefix.

cmake_policy(VERSION 3.25)

if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "(.)/$" "\\1" prefix "${prefix}")
set(record "${prefix}/${HARLUNE_INSTALL_RECORD}")

set(installed)
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY "${prefix}" OUTPUT_VARIABLE relative)
  list(APPEND installed "${relative}")
endforeach()

if(EXISTS "${record}")
  file(STRINGS "${record}" previous)
  foreach(relative IN LISTS previous)
    # A damaged or foreign record must never reach outside the prefix.
    if(relative IN_LIST installed OR IS_ABSOLUTE "${relative}" OR relative MATCHES "(^|/)\\.\\.(/|$)")
      continue()
    endif()
    set(path "${prefix}/${relative}")
    if(IS_DIRECTORY "${path}" OR NOT (EXISTS "${path}" OR IS_SYMLINK "${path}"))
      continue()
    endif()
    message(STATUS "Removing stale: ${path}")
    file(REMOVE "${path}")
    # Folders the stale file leaves empty go too, up to the prefix.
    cmake_path(GET path PARENT_PATH folder)
    while(NOT folder STREQUAL prefix)
      string(FIND "${folder}/" "${prefix}/" at)
      file(GLOB left LIST_DIRECTORIES true "${folder}/*")  # "*" matches hidden names too
      if(NOT at EQUAL 0 OR left)
        break()
      endif()
      file(REMOVE_RECURSE "${folder}")
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
endif()

list(JOIN installed "\n" lines)
file(WRITE "${record}" "${lines}\n")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${record}")
