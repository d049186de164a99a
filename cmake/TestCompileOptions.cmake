# Test-only code (test programs and the peers, fakes and helper libraries of tests/ and
# testing/) is compiled without optimisation (-O0) and with line tables only (-g1).
# It is two thirds of the build's compiles, and most of a test compile's time goes into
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
    kelo_test_only(${target} test_only)
    if(test_only)
      target_compile_options(${target} PRIVATE -O0 -g1)
    endif()
  endforeach()
endfunction()
