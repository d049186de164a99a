# Test programs are compiled without optimisation (-O0) and with line tables only (-g1).
# They are two thirds of the build's compiles, and most of a test compile's time goes into
# optimising and into debug information: -O0 -g1 halves it. The code a test program checks is
# the libraries' and programs' (each linked as the product builds it, optimised, with full
# debug information); line tables are enough for a backtrace's functions, files and lines, and
# unoptimised test code is the easier to step through.
function(kelo_test_compile_options)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    return()
  endif()
  kelo_compiled_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    # The tests' precompiled header is built as they are compiled.
    if((type STREQUAL "EXECUTABLE" OR target STREQUAL "kelo_pch_test") AND "GTest::gtest" IN_LIST libraries)
      target_compile_options(${target} PRIVATE -O0 -g1)
    endif()
  endforeach()
endfunction()
