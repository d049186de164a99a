# Unity builds: each target's C++ sources compile in batches of KELO_UNITY_BATCH (the sources of
# one folder in each), one generated file per batch that includes them, so the project headers they share are parsed and their
# templates instantiated once per batch instead of once per source. The generated files name
# the sources by paths relative to themselves: the unity files of CMake's own UNITY_BUILD (3.25)
# name them by absolute paths, which a clone in another folder would miss in the compiler cache.
#
# kelo_unity_build(), called once all targets exist, batches every target's sources except
# those of the targets listed below, generated sources, and sources with settings
# of their own. -DKELO_UNITY=OFF compiles every source on its own (for checking that each file
# includes what it uses); a very large -DKELO_UNITY_BATCH puts each folder of a target in one
# batch (for checking that no file-local name clashes with another file's of its folder).

option(KELO_UNITY "Compile each target's C++ sources in batches" ON)
set(KELO_UNITY_BATCH 8 CACHE STRING "C++ sources per unity batch")

# Targets whose sources compile on their own, each with the reason.
set(KELO_UNITY_SKIP
  # The link takes the namespace table's object on its own (--undefined=namespaces); batched
  # with the answer writers it brings in the SOAP runtime, whose serializer callbacks a program
  # without the generated serializers lacks.
  adminsoap
  # Their sources include both smart-pointer templates of the API (the base library's and the
  # C++ API's inline namespace), which cannot meet in one compile.
  jnativekeloapi_objects jnative_tests jnative_lookup_failure_tests jnative_pool_shutdown_tests
)

# Whether the source can share a compile: plain C++ from the source tree, without settings
# of its own.
function(kelo_unity_batchable target source result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT source MATCHES "\\.cpp$" OR source MATCHES "[$]<")
    return()
  endif()
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  string(FIND "${source}" "${CMAKE_BINARY_DIR}/" in_build)
  if(relative MATCHES "^\\.\\." OR in_build EQUAL 0)
    return()
  endif()
  foreach(property GENERATED COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                   SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

# The target's sources by absolute path (generator expressions as written).
function(kelo_unity_sources target result)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(paths)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "[$]<")
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
    endif()
    list(APPEND paths ${source})
  endforeach()
  set(${result} ${paths} PARENT_SCOPE)
endfunction()

# shared: the sources that more than one target compiles. Each of those compiles on its own: a
# test program that compiles a library's source itself (with checks of its own) and links the
# library would otherwise get it twice, once more in the library's batch that it pulls in for
# the rest.
function(kelo_unity_target target shared)
  kelo_unity_sources(${target} sources)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batchable)
  set(others)
  foreach(path IN LISTS sources)
    if(path MATCHES "[$]<")
      list(APPEND others ${path})
      continue()
    endif()
    kelo_unity_batchable(${target} ${path} ok)
    if(ok AND NOT path IN_LIST shared)
      list(APPEND batchable ${path})
    else()
      list(APPEND others ${path})
    endif()
  endforeach()
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()

  # A batch holds the sources of one folder: the file-scope using-directives of a folder's
  # sources (its support namespace) then never meet another folder's names.
  set(folders)
  foreach(path IN LISTS batchable)
    get_filename_component(folder ${path} DIRECTORY)
    if(NOT folder IN_LIST folders)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  set(unity_dir ${binary_dir}/kelo_unity/${target})
  set(unity_sources)
  set(batch 0)
  foreach(folder IN LISTS folders)
    set(group)
    foreach(path IN LISTS batchable)
      get_filename_component(path_folder ${path} DIRECTORY)
      if(path_folder STREQUAL folder)
        list(APPEND group ${path})
      endif()
    endforeach()
    list(LENGTH group group_count)
    if(group_count LESS 2)
      list(APPEND others ${group})
      continue()
    endif()
    # As many batches as KELO_UNITY_BATCH needs, of even sizes (so they finish together).
    math(EXPR batches "(${group_count} + ${KELO_UNITY_BATCH} - 1) / ${KELO_UNITY_BATCH}")
    math(EXPR size "(${group_count} + ${batches} - 1) / ${batches}")
    math(EXPR last "${batches} - 1")
    foreach(step RANGE ${last})
      math(EXPR start "${step} * ${size}")
      list(SUBLIST group ${start} ${size} members)
      set(content "// Generated by the build: one compile for these sources.\n")
      foreach(member IN LISTS members)
        file(RELATIVE_PATH relative ${unity_dir} ${member})
        string(APPEND content "#include \"${relative}\"\n")
      endforeach()
      set(unity_source ${unity_dir}/unity_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unity_source} CONTENT "${content}")
      list(APPEND unity_sources ${unity_source})
      math(EXPR batch "${batch} + 1")
    endforeach()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${others} ${unity_sources})
endfunction()

function(kelo_unity_build)
  if(NOT KELO_UNITY)
    return()
  endif()
  kelo_compiled_targets(targets)
  set(seen)
  set(shared)
  foreach(target IN LISTS targets)
    kelo_unity_sources(${target} sources)
    list(REMOVE_DUPLICATES sources)
    foreach(path IN LISTS sources)
      if(path IN_LIST seen)
        list(APPEND shared ${path})
      else()
        list(APPEND seen ${path})
      endif()
    endforeach()
  endforeach()
  foreach(target IN LISTS targets)
    if(NOT target IN_LIST KELO_UNITY_SKIP)
      kelo_unity_target(${target} "${shared}")
    endif()
  endforeach()
endfunction()
