# Test programs carry line tables only (-g1): enough for a backtrace's functions, files and
# lines, while their compiles skip most of the debug information that -g writes (the test
# programs are two thirds of the build). Libraries and programs keep their full information.
function(kelo_test_debug_info)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    return()
  endif()
  kelo_compiled_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    # The tests' precompiled header is built as they are compiled.
    if((type STREQUAL "EXECUTABLE" OR target STREQUAL "kelo_pch_test") AND "GTest::gtest" IN_LIST libraries)
      target_compile_options(${target} PRIVATE -g1)
    endif()
  endforeach()
endfunction()
