# Definitions whose text names a file or folder of the source or build tree (a test's program,
# a sample file) would put the clone's folder into every object of their target, so a clone in
# another folder would miss the compiler cache for all of them. kelo_build_paths(), called once
# all targets exist, rewrites each such definition NAME="text" into
# NAME=kelo_build_path("text with root marks"): the objects hold paths relative to the roots,
# and only KeloBuildPath.c holds the roots themselves. A definition so rewritten is a
# `const char*` expression, no longer a string literal to paste beside another.

set(KELO_BUILD_PATH_DIR ${CMAKE_CURRENT_LIST_DIR}/buildpath)
set(KELO_SOURCE_MARK "@kelo-source@")
set(KELO_BUILD_MARK "@kelo-build@")

add_subdirectory(${KELO_BUILD_PATH_DIR} ${CMAKE_BINARY_DIR}/buildpath)

# The definitions with rooted texts rewritten; changed is TRUE when any was.
function(kelo_rooted_definitions definitions result changed)
  set(rewritten)
  set(any FALSE)
  foreach(definition IN LISTS definitions)
    if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(.*)\"$")
      set(name ${CMAKE_MATCH_1})
      set(text "${CMAKE_MATCH_2}")
      set(original "${text}")
      string(REPLACE "${CMAKE_BINARY_DIR}" "${KELO_BUILD_MARK}" text "${text}")
      string(REPLACE "${CMAKE_SOURCE_DIR}" "${KELO_SOURCE_MARK}" text "${text}")
      # Built files are named by generator expressions; their paths become build-relative.
      string(REGEX REPLACE "[$]<(TARGET_FILE|TARGET_FILE_DIR):([^>]+)>"
             "${KELO_BUILD_MARK}/$<PATH:RELATIVE_PATH,$<\\1:\\2>,${CMAKE_BINARY_DIR}>" text "${text}")
      if(NOT text STREQUAL original)
        set(definition "${name}=kelo_build_path(\"${text}\")")
        set(any TRUE)
      endif()
    endif()
    list(APPEND rewritten "${definition}")
  endforeach()
  set(${result} "${rewritten}" PARENT_SCOPE)
  set(${changed} ${any} PARENT_SCOPE)
endfunction()

function(kelo_build_paths)
  set(users)
  kelo_all_directories(${CMAKE_SOURCE_DIR} directories)
  foreach(directory IN LISTS directories)
    get_property(definitions DIRECTORY ${directory} PROPERTY COMPILE_DEFINITIONS)
    kelo_rooted_definitions("${definitions}" definitions changed)
    if(changed)
      set_property(DIRECTORY ${directory} PROPERTY COMPILE_DEFINITIONS "${definitions}")
      get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
      list(APPEND users ${targets})
    endif()
  endforeach()

  # Every target that compiles but the resolver itself (it holds the roots).
  kelo_compiled_targets(targets)
  list(REMOVE_ITEM targets kelo_build_path)
  foreach(target IN LISTS targets)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(definitions)
      kelo_rooted_definitions("${definitions}" definitions changed)
      if(changed)
        set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${definitions}")
        list(APPEND users ${target})
      endif()
    endif()
  endforeach()

  list(REMOVE_DUPLICATES users)
  foreach(target IN LISTS users)
    if(NOT target IN_LIST targets)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES kelo_build_path)
    if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY")
      set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES $<LINK_ONLY:kelo_build_path>)
    endif()
    # A precompiled header declares kelo_build_path (it must come first, before any other
    # forced header); other compiles get the declaration forced in.
    set(forced "SHELL:-include ${KELO_BUILD_PATH_DIR}/KeloBuildPath.h")
    get_target_property(pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(no_pch ${target} DISABLE_PRECOMPILE_HEADERS)
    if(pch AND NOT no_pch)
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C>:${forced}>")
    else()
      target_compile_options(${target} PRIVATE "${forced}")
    endif()
  endforeach()
endfunction()
