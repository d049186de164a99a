# Sanitizer builds (scripts/test.sh --asan, --tsan), each in a build folder of its own:
#   KELO_SANITIZE=address  address and undefined-behaviour sanitizers over everything;
#   KELO_SANITIZE=thread   the thread sanitizer over everything.
# Empty (the default): a plain build.
include(${CMAKE_CURRENT_LIST_DIR}/Targets.cmake)
set(KELO_SANITIZE "" CACHE STRING "Sanitizers of the whole build: address (with undefined behaviour) or thread")
set_property(CACHE KELO_SANITIZE PROPERTY STRINGS "" address thread)

# Compile and link options for every target defined after the call.
function(kelo_sanitize_everything)
  if(KELO_SANITIZE STREQUAL "")
    return()
  elseif(KELO_SANITIZE STREQUAL "address")
    set(flags -fsanitize=address,undefined)
  elseif(KELO_SANITIZE STREQUAL "thread")
    set(flags -fsanitize=thread)
  else()
    message(FATAL_ERROR "KELO_SANITIZE is address, thread or empty, not ${KELO_SANITIZE}")
  endif()
  # Frames stay in the reports' stacks.
  add_compile_options(${flags} -fno-omit-frame-pointer)
  # The compiler links only the libraries a program uses except under a sanitizer: the
  # sanitized programs are linked as the plain ones are.
  add_link_options(${flags} -Wl,--as-needed)
  # For programs the tests compile themselves against the build's libraries.
  set(KELO_SANITIZE_FLAGS ${flags} PARENT_SCOPE)
endfunction()

# The Java runtime the tests start (in out): the system's, or in the address-sanitizer build a
# script that starts it with the sanitizer's runtime loaded first, which the build's native
# libraries need and a program not built with the sanitizer does not load by itself. The C++
# library comes with it, so that the runtime finds the exception calls it wraps; the Java
# runtime's own memory faults, which it takes on purpose, stay its own.
function(kelo_test_java out)
  if(NOT KELO_SANITIZE STREQUAL "address")
    set(${out} ${Java_JAVA_EXECUTABLE} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so OUTPUT_VARIABLE cxx
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # Named java, in a folder of its own, for the scripts that find java on the PATH.
  set(script ${CMAKE_BINARY_DIR}/sanitized-java/java)
  file(WRITE ${script}
       "#!/bin/sh\n"
       "LD_PRELOAD=\"${asan} ${cxx}\${LD_PRELOAD:+ \$LD_PRELOAD}\" "
       "ASAN_OPTIONS=\"\${ASAN_OPTIONS:+\$ASAN_OPTIONS:}handle_segv=0\" exec ${Java_JAVA_EXECUTABLE} \"\$@\"\n")
  file(CHMOD ${script} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
       WORLD_EXECUTE)
  set(${out} ${script} PARENT_SCOPE)
endfunction()

# The few test programs built with a sanitizer of their own in every build lose it in a build
# with the other one: one program cannot carry the address and the thread sanitizer both.
function(kelo_sanitize_targets)
  if(KELO_SANITIZE STREQUAL "thread")
    set(other -fsanitize=address)
  elseif(KELO_SANITIZE STREQUAL "address")
    set(other -fsanitize=thread)
  else()
    return()
  endif()
  kelo_compiled_targets(targets)
  foreach(target IN LISTS targets)
    foreach(property COMPILE_OPTIONS LINK_OPTIONS)
      get_target_property(options ${target} ${property})
      if(options)
        list(REMOVE_ITEM options ${other})
        set_target_properties(${target} PROPERTIES ${property} "${options}")
      endif()
    endforeach()
  endforeach()
endfunction()
