# A layer library whose sources are listed by feature in <feature>.cmake files
# beside its CMakeLists.txt (each appends explicit file names to LAYER_SOURCES),
# so that work on one feature never edits another feature's list.
macro(tavio_layer_library name)
  set(LAYER_SOURCES)
  file(GLOB _tavio_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _tavio_lists)
  foreach(_list IN LISTS _tavio_lists)
    include(${_list})
  endforeach()
  if(LAYER_SOURCES)
    add_library(${name} STATIC ${LAYER_SOURCES})
    set(_tavio_scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(_tavio_scope INTERFACE)
  endif()
endmacro()
