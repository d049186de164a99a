# The linker of every target. The build links some three hundred programs and shared
# libraries, most of them with debug information; mold links each in a fraction of GNU ld's
# time. KELO_LINKER=default keeps the compiler's own linker; a linker that is missing or
# that the compiler refuses falls back to it with a warning.
include(CheckLinkerFlag)

set(KELO_LINKER "mold" CACHE STRING "Linker of every target: mold, lld, gold or default (the compiler's own)")
set_property(CACHE KELO_LINKER PROPERTY STRINGS mold lld gold default)

# Link options for every target defined after the call.
function(kelo_linker)
  if(KELO_LINKER STREQUAL "default")
    return()
  endif()
  check_linker_flag(CXX -fuse-ld=${KELO_LINKER} KELO_LINKER_WORKS_${KELO_LINKER})
  if(KELO_LINKER_WORKS_${KELO_LINKER})
    add_link_options(-fuse-ld=${KELO_LINKER})
  else()
    message(WARNING "The linker ${KELO_LINKER} is missing or refused: linking with the compiler's own")
  endif()
endfunction()
