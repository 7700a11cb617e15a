# One of our own libraries: static in the program's build, shared in the test
# builds (TAVIO_SHARED_LIBS). A shared one is compiled without the
# <name>_EXPORTS macro CMake would add, so that its objects are compiled with
# the very command line they have in the program's build.
#
#   tavio_add_library(<name> <source>...)
function(tavio_add_library name)
  add_library(${name} ${TAVIO_LIB_TYPE} ${ARGN})
  if(TAVIO_LIB_TYPE STREQUAL "SHARED")
    set_target_properties(${name} PROPERTIES DEFINE_SYMBOL "")
  endif()
endfunction()

# A layer library whose sources are listed by feature in <feature>.cmake files
# beside its CMakeLists.txt or in its section folders one level down (those
# without a CMakeLists.txt of their own). Each list appends explicit file
# names, relative to its own folder, to LAYER_SOURCES, so that work on one
# feature never edits another feature's list.
#
#   tavio_layer_library(<name> [INCLUDE <prefix> [ENTRIES <entry>...]])
#
# INCLUDE gives the library an include root of its own (see
# tavio_include_root), under which its headers are named "<prefix>/<file>".
macro(tavio_layer_library name)
  cmake_parse_arguments(_tavio_layer "" "INCLUDE" "ENTRIES" ${ARGN})
  set(LAYER_SOURCES)
  file(GLOB _tavio_lists CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cmake)
  list(SORT _tavio_lists)
  foreach(_list IN LISTS _tavio_lists)
    get_filename_component(_tavio_folder ${_list} DIRECTORY)
    if(_tavio_folder AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_tavio_folder}/CMakeLists.txt)
      continue()  # a layer of its own
    endif()
    list(LENGTH LAYER_SOURCES _tavio_before)
    include(${CMAKE_CURRENT_SOURCE_DIR}/${_list})
    if(_tavio_folder)
      # A section's list names its files from its own folder.
      list(SUBLIST LAYER_SOURCES ${_tavio_before} -1 _tavio_added)
      list(SUBLIST LAYER_SOURCES 0 ${_tavio_before} LAYER_SOURCES)
      list(TRANSFORM _tavio_added PREPEND ${_tavio_folder}/)
      list(APPEND LAYER_SOURCES ${_tavio_added})
    endif()
  endforeach()
  if(LAYER_SOURCES)
    tavio_add_library(${name} ${LAYER_SOURCES})
    set(_tavio_scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_tavio_scope INTERFACE)
  endif()
  if(_tavio_layer_INCLUDE)
    tavio_include_root(${name} ${_tavio_layer_INCLUDE} ENTRIES ${_tavio_layer_ENTRIES})
  endif()
endmacro()

# Layers only reach down, and the build refuses an include that reaches up.
# Every layer's headers are named from the application's folder ("core/api.h",
# "ui/widgets/pill.h"), but no library sees that folder: each gets an include
# root of its own, build/layers/<target>/, in which <prefix> is a link to the
# layer's folder (or, with ENTRIES, a folder of links to just those files and
# folders of it, where a folder holds more than one layer). A library sees
# the roots of the libraries it links and nothing else, so "state/app_state.h"
# in the server client's layer is a file that does not exist there.
function(tavio_include_root target prefix)
  cmake_parse_arguments(ARG "" "" "ENTRIES" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  # Links only: the removal never follows one into the sources.
  file(REMOVE_RECURSE ${root})
  if(ARG_ENTRIES)
    file(MAKE_DIRECTORY ${root}/${prefix})
    foreach(entry IN LISTS ARG_ENTRIES)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry})
        message(FATAL_ERROR "${target}: ${entry} is not in ${CMAKE_CURRENT_SOURCE_DIR}")
      endif()
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${entry} ${root}/${prefix}/${entry} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${prefix} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${prefix} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Precompiled headers for the test builds: <header> compiled once, by
# <pch_target>, and taken by every program defined under <folder>s. One
# header per build rather than one per target: each compiled copy holds all of
# Qt's, QCoro's, JSON's and GoogleTest's declarations with their debug
# information, some 300 MB at -O2 -g, and forty of them filled the disk of a
# CI machine. GCC takes the copy as long as no macro it reads differs, which
# is why QtTest (it reads which Qt modules a target links) stays out of it;
# -Winvalid-pch says so when a target cannot take it. The header's own target
# defines only the macros every test program has (a macro it defines that a
# program lacks makes the copy unusable there). Called once all folders
# are added.
function(tavio_reuse_precompiled pch_target)
  foreach(folder IN LISTS ARGN)
    _tavio_targets_under(targets ${folder})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(imported ${target} IMPORTED)
      if(imported OR target STREQUAL pch_target OR NOT type STREQUAL "EXECUTABLE")
        continue()
      endif()
      get_target_property(sources ${target} SOURCES)
      list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
      if(sources)
        target_precompile_headers(${target} REUSE_FROM ${pch_target})
      endif()
    endforeach()
  endforeach()
endfunction()

# Every target defined in <folder> and the folders below it.
function(_tavio_targets_under out folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subfolders)
    _tavio_targets_under(below ${sub})
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# One target that builds every library and program defined under <folder>s:
# the sanitizer run of ./test builds only the program's libraries (the test
# fakes of platform/ among them), and the test programs of the optimised
# build load them. Called once all folders are added.
#
#   tavio_whole_target(<name> <folder>...)
function(tavio_whole_target name)
  add_custom_target(${name})
  foreach(folder IN LISTS ARGN)
    _tavio_targets_under(targets ${CMAKE_SOURCE_DIR}/${folder})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY)$")
        add_dependencies(${name} ${target})
      endif()
    endforeach()
  endforeach()
endfunction()

# The program as users get it: <runner> and every module it loads at run time
# from the data folder (each a library built into <data dir>), with what else
# that folder holds (<extra> targets, the assets). A module loaded on first
# use (the embedded browser, the bell's player) is never linked, so building
# the runner alone leaves it out and the program falls back quietly; this
# target is what ./run, the benchmarks and a package build. Called once all
# folders are added.
#
#   tavio_program_target(<name> <runner> <data dir> <extra>... FOLDERS <folder>...)
function(tavio_program_target name runner data_dir)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FOLDERS")
  add_custom_target(${name})
  add_dependencies(${name} ${runner} ${arg_UNPARSED_ARGUMENTS})
  foreach(folder IN LISTS arg_FOLDERS)
    _tavio_targets_under(targets ${CMAKE_SOURCE_DIR}/${folder})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY)$")
        continue()
      endif()
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
      if(dir STREQUAL data_dir)
        add_dependencies(${name} ${target})
      endif()
    endforeach()
  endforeach()
endfunction()
