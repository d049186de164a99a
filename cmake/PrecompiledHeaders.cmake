# Precompiled headers: the heavy outside headers (ACE, log4cxx, Xerces, the
# standard library, and GoogleTest for tests) are parsed once per kind of
# target instead of once per source file.
#
# GCC takes a precompiled header only into a compile with the same code model
# (-fPIC or -fPIE) and the same definitions that the header uses, so there is
# one header for libraries (-fPIC), one for programs (-fPIE) and one for
# tests (-fPIE and GoogleTest's definitions); every other target reuses the
# one of its kind. -Winvalid-pch makes a refused header visible as a warning
# (the compile then parses the headers as usual).
#
# ccache caches compiles that use a precompiled header only when told that
# the header's definitions and time macros may be ignored: a ccache launcher
# gets CCACHE_SLOPPINESS for the targets with a header.
#
# kelo_precompile_headers(), called once all targets exist, gives them their
# header, except targets with hidden visibility (their declarations must come
# from their own compile) and those listed in KELO_PCH_SKIP. -DKELO_PCH=OFF
# turns the headers off, for checking that every file includes what it uses.

include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

option(KELO_PCH "Precompile the heavy outside headers" ON)

# Stand-alone C++ without the outside libraries, or generated data.
set(KELO_PCH_SKIP kelo_resources evnotify evnotify_eventfile)

# Only headers that leave nothing in an object file that does not use them:
# the header comes first in every source of a target, and a source must not
# need a library it does not call (ACE's CDR streams and Xerces' DOM bring
# their vtables, and with them their libraries, into every object).
set(KELO_PCH_HEADERS
  <algorithm> <atomic> <cerrno> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib> <cstring>
  <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>
  <ace/Guard_T.h> <ace/INET_Addr.h> <ace/Message_Block.h> <ace/Recursive_Thread_Mutex.h>
  <ace/SString.h> <ace/Time_Value.h> <ace/Unbounded_Set.h>
  <log4cxx/level.h> <log4cxx/logger.h>
  <xercesc/util/XercesDefs.hpp>
  <KeloBuildPath.h>)

# A target that only compiles one precompiled header for others.
function(kelo_pch_donor name position_independent)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header of its kind.\n")
  add_library(${name} OBJECT ${source})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ${position_independent})
  if(NOT position_independent)
    target_compile_options(${name} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  endif()
  target_link_libraries(${name} PRIVATE PkgConfig::ACE log4cxx XercesC::XercesC ${ARGN})
  target_include_directories(${name} PRIVATE ${KELO_BUILD_PATH_DIR})
endfunction()

function(kelo_precompile_headers)
  if(NOT KELO_PCH)
    return()
  endif()
  kelo_all_targets(${CMAKE_SOURCE_DIR} targets)

  kelo_pch_donor(kelo_pch_library ON)
  target_precompile_headers(kelo_pch_library PRIVATE ${KELO_PCH_HEADERS})
  kelo_pch_donor(kelo_pch_program OFF)
  target_precompile_headers(kelo_pch_program PRIVATE ${KELO_PCH_HEADERS})
  kelo_pch_donor(kelo_pch_test OFF GTest::gtest)
  target_precompile_headers(kelo_pch_test PRIVATE ${KELO_PCH_HEADERS} <gtest/gtest.h>)
  # Test-only code compiles with options of its own (TestCompileOptions.cmake), and GCC refuses
  # a header precompiled with other optimisation: the helper libraries and programs of the
  # tests have theirs.
  kelo_pch_donor(kelo_pch_test_library ON)
  target_precompile_headers(kelo_pch_test_library PRIVATE ${KELO_PCH_HEADERS})
  kelo_pch_donor(kelo_pch_test_program OFF)
  target_precompile_headers(kelo_pch_test_program PRIVATE ${KELO_PCH_HEADERS})
  set_target_properties(kelo_pch_test kelo_pch_test_library kelo_pch_test_program PROPERTIES KELO_TEST_ONLY TRUE)

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target IN_LIST KELO_PCH_SKIP OR visibility OR NOT sources)
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(position_independent ${target} POSITION_INDEPENDENT_CODE)
    if(NOT type STREQUAL "EXECUTABLE" AND position_independent)
      set(donor kelo_pch_library)
    elseif(NOT type STREQUAL "EXECUTABLE")
      message(FATAL_ERROR "${target}: a library without position-independent code has no precompiled header")
    elseif("GTest::gtest" IN_LIST libraries)
      set(donor kelo_pch_test)
    else()
      set(donor kelo_pch_program)
    endif()
    kelo_test_only(${target} test_only)
    if(test_only AND NOT donor STREQUAL "kelo_pch_test")
      string(REPLACE "kelo_pch_" "kelo_pch_test_" donor ${donor})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
    # Where the precompiled header is refused, its headers are read as usual.
    target_include_directories(${target} PRIVATE ${KELO_BUILD_PATH_DIR})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    kelo_pch_ccache(${target})
  endforeach()
  foreach(donor kelo_pch_library kelo_pch_program kelo_pch_test kelo_pch_test_library kelo_pch_test_program)
    kelo_pch_ccache(${donor})
  endforeach()
endfunction()

function(kelo_pch_ccache target)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher MATCHES "ccache" AND NOT launcher MATCHES "CCACHE_SLOPPINESS")
    set_target_properties(${target} PROPERTIES
      CXX_COMPILER_LAUNCHER "env;CCACHE_SLOPPINESS=pch_defines,time_macros;${launcher}")
  endif()
endfunction()
