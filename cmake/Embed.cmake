# Compiles data files into the program as constant byte arrays (tools/embed.cpp).

add_executable(selo_embed ${CMAKE_SOURCE_DIR}/tools/embed.cpp)
target_link_libraries(selo_embed PRIVATE PkgConfig::PIXBUF PkgConfig::BROTLIENC)
target_include_directories(selo_embed PRIVATE ${CMAKE_SOURCE_DIR}/src)
# The tool runs at build time only; sanitizers would just slow the build down.
target_compile_options(selo_embed PRIVATE -fno-sanitize=all)
target_link_options(selo_embed PRIVATE -fno-sanitize=all)

# selo_embed_files(OUT NAMESPACE ENTRIES... ) where each entry is KIND:SYMBOL:PATH[:KEY].
function(selo_embed_files out namespace)
  set(depends)
  foreach(entry IN LISTS ARGN)
    if(entry STREQUAL "--file-table" OR entry STREQUAL "--compress-text")
      continue()
    endif()
    string(REPLACE ":" ";" parts "${entry}")
    list(GET parts 0 kind)
    list(GET parts 2 path)
    list(APPEND depends "${path}")
    if(kind STREQUAL "joined")
      # The list is read again when it changes, so that a module added to it is a dependency too.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
      get_filename_component(folder "${path}" DIRECTORY)
      file(STRINGS "${path}" modules REGEX "^[^#]")
      list(TRANSFORM modules PREPEND "${folder}/")
      list(APPEND depends ${modules})
    endif()
    if((kind STREQUAL "script" OR kind STREQUAL "joined") AND entry MATCHES "^[^:]+:[^:]+:[^:]+:(.+)$")
      string(REGEX REPLACE "[^,=]+=([^,]+)" "\\1" spliced "${CMAKE_MATCH_1}")
      string(REPLACE "," ";" spliced "${spliced}")
      list(APPEND depends ${spliced})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND selo_embed "${out}" "${namespace}" ${ARGN}
    DEPENDS selo_embed ${depends}
    COMMENT "Embedding ${namespace} data"
    VERBATIM)
endfunction()

# The public suffix list as the compact table that page_events.js finds registrable domains with
# (tools/suffix_table.cpp).
set(SELO_PUBLIC_SUFFIX_LIST "/usr/share/publicsuffix/public_suffix_list.dat"
    CACHE FILEPATH "The public suffix list (Debian package publicsuffix)")
add_executable(selo_suffix_table ${CMAKE_SOURCE_DIR}/tools/suffix_table.cpp)
target_compile_options(selo_suffix_table PRIVATE -fno-sanitize=all)
target_link_options(selo_suffix_table PRIVATE -fno-sanitize=all)
target_link_libraries(selo_suffix_table PRIVATE selo_warnings)

function(selo_public_suffix_table out)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND selo_suffix_table "${SELO_PUBLIC_SUFFIX_LIST}" "${out}"
    DEPENDS selo_suffix_table "${SELO_PUBLIC_SUFFIX_LIST}"
    COMMENT "Building the public suffix table"
    VERBATIM)
endfunction()

# The configuration folder's documents, images and front-end files become one translation unit, so
# that another configuration recompiles that unit only.
function(selo_embed_config out config_dir)
  file(GLOB_RECURSE frontend RELATIVE "${config_dir}/dist" CONFIGURE_DEPENDS "${config_dir}/dist/*")
  set(entries
    "--file-table"
    "text:selo_config_json:${config_dir}/selo.json"
    "text:shell_config_json:${config_dir}/shell.json"
    # Window icons at the sizes window managers and task switchers draw; the launcher's icons are
    # installed files.
    "icons:window_icons:${config_dir}/icons/Harlune.png:16,24,32,48,64")
  foreach(file IN LISTS frontend)
    list(APPEND entries "brotli:unused:${config_dir}/dist/${file}:/${file}")
  endforeach()
  selo_embed_files("${out}" embedded ${entries})
endfunction()

# An executable of the program built with the configuration of CONFIG_DIR.
function(selo_add_program name config_dir)
  set(generated "${CMAKE_BINARY_DIR}/generated/${name}/embedded_config.cpp")
  selo_embed_config("${generated}" "${config_dir}")
  add_executable(${name} ${CMAKE_SOURCE_DIR}/src/main.cpp "${generated}")
  # Megabytes of bytes in string literals are intended here.
  set_source_files_properties("${generated}" PROPERTIES COMPILE_OPTIONS "-Wno-overlength-strings")
  target_link_libraries(${name} PRIVATE selo_core selo_warnings)
endfunction()

# A program built with the shipped configuration folder, except for the documents (and, when the
# folder has them, the front-end files) of OVERRIDE_DIR: test and benchmark builds. The folder is
# staged afresh at every configure, and the override files are always copied over the shipped ones
# (file(COPY) would skip a file whose time stamp matches, as in a fresh checkout).
function(selo_add_program_with_config name override_dir output_dir)
  set(staged "${CMAKE_BINARY_DIR}/staged-configs/${name}")
  file(REMOVE_RECURSE "${staged}")
  file(COPY "${SELO_CONFIG_DIR}/" DESTINATION "${staged}")
  foreach(document selo.json shell.json)
    file(COPY_FILE "${override_dir}/${document}" "${staged}/${document}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${override_dir}/${document}")
  endforeach()
  if(EXISTS "${override_dir}/dist")
    file(REMOVE_RECURSE "${staged}/dist")
    file(COPY "${override_dir}/dist" DESTINATION "${staged}")
    file(GLOB_RECURSE frontend "${override_dir}/dist/*")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${frontend})
  endif()
  selo_add_program(${name} "${staged}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${output_dir}")
endfunction()
