# Builds vorlane_<layer> for each name in VORLANE_LAYERS from src/<layer>/,
# with VORLANE_USES_<layer> as the layers it may see and link.
#
# Three things hold a layer to its order:
# - its include root holds only its own folder (a link to it), so a header
#   of a layer it does not link is not found, with quotes or brackets;
# - a compiler launcher fails a compile that opened a header of another
#   layer by any other way (a path through "..", say);
# - a shared library per layer, linked from that layer and its lower ones
#   alone with no undefined symbol allowed, fails on a call upwards made
#   through a declaration of the layer's own.

function(vorlane_guard_layer target layer allowed)
  string(REPLACE ";" " " allowed "${allowed}")
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
    "${CMAKE_SOURCE_DIR}/cmake/layer-guard.sh;${CMAKE_SOURCE_DIR}/src;${layer};${allowed};--")
endfunction()

# The sanitizer runtimes are not linked into shared libraries everywhere,
# so the link check runs in the plain builds.
set(VORLANE_LINK_CHECK ON)
if(VORLANE_SANITIZE OR VORLANE_FUZZ)
  set(VORLANE_LINK_CHECK OFF)
endif()
set(VORLANE_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/layers/empty.cpp)
file(WRITE ${VORLANE_EMPTY_SOURCE} "")

foreach(layer ${VORLANE_LAYERS})
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
  add_library(vorlane_${layer} STATIC ${sources})
  target_include_directories(vorlane_${layer} PUBLIC ${root})
  target_compile_options(vorlane_${layer} PRIVATE ${VORLANE_WARNINGS})
  foreach(used ${VORLANE_USES_${layer}})
    target_link_libraries(vorlane_${layer} PUBLIC vorlane_${used})
  endforeach()
  vorlane_guard_layer(vorlane_${layer} ${layer} "${VORLANE_USES_${layer}}")

  if(VORLANE_LINK_CHECK)
    add_library(vorlane_${layer}_link_check SHARED ${VORLANE_EMPTY_SOURCE})
    target_link_libraries(vorlane_${layer}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vorlane_${layer}>")
    target_link_options(vorlane_${layer}_link_check PRIVATE -Wl,--no-undefined)
    set_target_properties(vorlane_${layer}_link_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
  endif()
endforeach()
