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
  add_link_options(${flags})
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
