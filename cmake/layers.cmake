# One static library per layer of src/, each with its own list of sources and the
# layers below it that it may use, linked PRIVATE.
#
# A layer's headers are reached only through the layers it links: each library
# publishes an include folder of its own that holds just its source folder (as a
# link, so `#include "ride/landing.h"` still names the folder). A file that
# includes a header of a layer its library does not link (a layer above it, or
# beside it, or SDL outside src/platform) fails to compile; a cycle cannot be
# written down.
#
#   moxyl_layer(NAME FOLDER folder SOURCES a.cpp ... [USES lower ...] [LINKS target ...])

set(MOXYL_LAYER_INCLUDES ${CMAKE_BINARY_DIR}/layers)

function(moxyl_layer name)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;USES;LINKS" ${ARGN})
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(layer ${folder} NAME)
  if(L_FOLDER)
    set(layer ${L_FOLDER})
  endif()
  set(includes ${MOXYL_LAYER_INCLUDES}/${layer})
  if(NOT EXISTS ${includes}/${layer})
    file(MAKE_DIRECTORY ${includes})
    file(CREATE_LINK ${folder} ${includes}/${layer} SYMBOLIC)
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${includes})
  target_compile_options(${name} PRIVATE ${MOXYL_WARNINGS})
  foreach(lower IN LISTS L_USES)
    target_link_libraries(${name} PRIVATE ${lower})
  endforeach()
  foreach(other IN LISTS L_LINKS)
    target_link_libraries(${name} PRIVATE ${other})
  endforeach()
endfunction()
