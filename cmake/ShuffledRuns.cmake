# Shuffled runs (scripts/test.sh --shuffle): every GoogleTest program run whole in one process,
# its cases in a random order, three times over. A case that passes only after another, or
# that leaves the process in a state that breaks a later one, fails there. They are CTest
# tests labelled "shuffled" that exist only while KELO_SHUFFLED_RUNS is set in ctest's
# environment, so the normal runs never see them.
#
# A test program's environment for its cases (a list of NAME=value) goes in its target
# property KELO_TEST_ENVIRONMENT, so that its shuffled run has it too.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)

function(kelo_shuffled_runs)
  kelo_compiled_targets(targets)
  set(script "if(DEFINED ENV{KELO_SHUFFLED_RUNS})\n")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT type STREQUAL "EXECUTABLE" OR NOT "GTest::gtest_main" IN_LIST libraries)
      continue()
    endif()
    get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
    get_target_property(environment ${target} KELO_TEST_ENVIRONMENT)
    get_target_property(folder ${target} BINARY_DIR)
    set(command "")
    if(emulator)
      foreach(word IN LISTS emulator)
        string(APPEND command "[==[${word}]==] ")
      endforeach()
    endif()
    set(name "${target}.shuffled")
    string(APPEND script "  add_test([==[${name}]==] ${command}[==[$<TARGET_FILE:${target}>]==]"
                         " --gtest_shuffle --gtest_repeat=3)\n"
                         "  set_tests_properties([==[${name}]==] PROPERTIES LABELS shuffled"
                         " WORKING_DIRECTORY [==[${folder}]==]")
    if(environment)
      string(APPEND script " ENVIRONMENT [==[${environment}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
  string(APPEND script "endif()\n")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shuffled_runs.cmake CONTENT "${script}")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/shuffled_runs.cmake)
endfunction()
