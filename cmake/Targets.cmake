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
