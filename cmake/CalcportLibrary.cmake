# calcport_library(NAME DEPENDS ...): the library of one source folder, made of every .cpp in it
# except tool entry points (*_main.cpp). The DEPENDS list is the layer's allowed dependencies.
#
# The layers are enforced by the include path: a library does not see the source tree. It sees
# a folder of its own in the build tree, holding one link named like its source folder (for
# example include/terminal/platform/terminal -> platform/terminal), and the same folders of the
# libraries it links. So `#include "screen/text_ops.h"` in formats/ does not compile: formats
# does not link screen. Headers are always included by their path from the top of the tree.
function(calcport_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(view ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${view}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${folder} SYMBOLIC)
  endif()

  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()
