# The directories and targets of the whole build, for the helpers that adjust every target
# once all exist (precompiled headers, root-relative paths, unity batches).

# The directory and all directories below it.
function(kelo_all_directories directory result)
  set(directories ${directory})
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    kelo_all_directories(${subdirectory} more)
    list(APPEND directories ${more})
  endforeach()
  set(${result} ${directories} PARENT_SCOPE)
endfunction()

# Every target of the directory and of its subdirectories.
function(kelo_all_targets directory result)
  kelo_all_directories(${directory} directories)
  set(targets)
  foreach(dir IN LISTS directories)
    get_property(more DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${more})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Every target of the whole build that compiles sources (no interface libraries or utilities).
function(kelo_compiled_targets result)
  kelo_all_targets(${CMAKE_SOURCE_DIR} targets)
  set(compiled)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND compiled ${target})
    endif()
  endforeach()
  set(${result} ${compiled} PARENT_SCOPE)
endfunction()

# Whether the target is test-only code: a test program (it links GoogleTest), a target of a
# tests/ folder or of testing/ (the peers, fakes, probes and helper libraries that tests start
# or link), or a precompiled header made for them (KELO_TEST_ONLY).
function(kelo_test_only target result)
  get_target_property(type ${target} TYPE)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  get_target_property(marked ${target} KELO_TEST_ONLY)
  get_target_property(source_dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source_dir})
  if(marked OR (type STREQUAL "EXECUTABLE" AND "GTest::gtest" IN_LIST libraries)
     OR relative MATCHES "(^|/)tests(/|$)" OR relative MATCHES "^testing(/|$)")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
