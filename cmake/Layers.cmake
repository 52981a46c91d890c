# Builds vorlane_<layer> for each name in VORLANE_LAYERS from src/<layer>/
# and its subfolders, with VORLANE_USES_<layer> as the layers it may see and
# link.
#
# Four things hold a layer to its order:
# - its include root holds only its own folder (a link to it), so a header
#   of a layer it does not link is not found, with quotes or brackets;
# - each of its headers is compiled alone in its own target, so a header is
#   judged by its layer and not by the higher layers that include it (and
#   one that does not compile by itself fails too);
# - a compiler launcher fails a compile that opened a header of another
#   layer by any other way (a path through "..", say);
# - a shared library per layer, linked from that layer and its lower ones
#   alone with no undefined symbol allowed, fails on a call upwards made
#   through a declaration of the layer's own.

set(VORLANE_LAYER_GUARD ${CMAKE_CURRENT_LIST_DIR}/layer-guard.sh)
# The compiler's own header folders, which the launcher need not look into.
string(REPLACE ";" ":" VORLANE_SYSTEM_HEADERS "${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES}")

# Puts the guard in front of the target's launcher, which starts out as the
# user's CMAKE_CXX_COMPILER_LAUNCHER (ccache, say) and still runs.
function(vorlane_guard_layer target layer allowed)
  string(REPLACE ";" " " allowed "${allowed}")
  set(guard ${VORLANE_LAYER_GUARD} ${CMAKE_SOURCE_DIR}/src ${layer} "${allowed}" "${VORLANE_SYSTEM_HEADERS}" --)
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(launcher)
    list(APPEND guard ${launcher})
  endif()
  set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${guard}")
endfunction()

# The sanitizer runtimes are not linked into shared libraries everywhere,
# so the link check runs in the plain builds.
set(VORLANE_LINK_CHECK ON)
if(VORLANE_SANITIZE OR VORLANE_FUZZ)
  set(VORLANE_LINK_CHECK OFF)
endif()
# Written only when it differs, as the header sources below, so that
# configuring an unchanged tree again relinks no check.
set(VORLANE_EMPTY_SOURCE ${CMAKE_BINARY_DIR}/layers/empty.cpp)
file(CONFIGURE OUTPUT ${VORLANE_EMPTY_SOURCE} CONTENT "")

foreach(layer ${VORLANE_LAYERS})
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${layer} ${root}/${layer} SYMBOLIC)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${layer}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/src/${layer}
    ${CMAKE_SOURCE_DIR}/src/${layer}/*.h)
  foreach(header ${headers})
    set(alone ${root}/headers/${header}.cpp)
    file(CONFIGURE OUTPUT ${alone} CONTENT "#include \"${layer}/${header}\"\n")
    list(APPEND sources ${alone})
  endforeach()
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
