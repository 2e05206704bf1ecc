# launchwright_layer(TARGET FOLDER SOURCES... [LAYERS...] [LIBS...])
# One folder of src/ as one static library that links only the layers named
# (those below it). Its headers are reachable only through the include
# folder made here, build/layers/TARGET, which holds FOLDER as a link to the
# sources: a target sees a layer's headers only when it links that layer, so
# an include written from src/ that reaches up (or sideways into a layer it
# does not link) fails that library's own build with "No such file or
# directory". A spelling with ".." would still find the file beside the
# source or behind the link; test_layers refuses any such include, and that
# the map drawn below points only down.
function(launchwright_layer target folder)
  cmake_parse_arguments(arg "" "" "SOURCES;LAYERS;LIBS" ${ARGN})
  add_library(${target} STATIC ${arg_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${arg_LAYERS} PRIVATE launchwright_options ${arg_LIBS})
  launchwright_record_layer(${target} ${folder})
endfunction()

# Adds TARGET to the layer map, in the order of the calls (bottom up), with
# the folder of src/ its sources are in when it has one of its own.
function(launchwright_record_layer target)
  set_property(GLOBAL APPEND PROPERTY launchwright_layer_targets ${target})
  if(ARGC GREATER 1)
    string(REGEX REPLACE "^launchwright_" "" name ${target})
    set_property(GLOBAL APPEND PROPERTY launchwright_layer_folders "${name} ${ARGV1}")
  endif()
endfunction()

# Writes build/layers/map.txt, the map of the layers drawn from what each
# recorded target links: one line "TARGET -> LAYER, LAYER" per target, with
# the project's own targets only (without their launchwright_ prefix; Qt and
# the shared compile options left out). CONTRIBUTING.md's map is checked
# against it.
function(launchwright_write_layer_map)
  get_property(targets GLOBAL PROPERTY launchwright_layer_targets)
  set(text "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    set(below)
    foreach(link IN LISTS links)
      if(link MATCHES "^launchwright_(.*)$" AND NOT link STREQUAL "launchwright_options")
        list(APPEND below ${CMAKE_MATCH_1})
      endif()
    endforeach()
    string(REGEX REPLACE "^launchwright_" "" name ${target})
    if(below)
      list(JOIN below ", " below)
      string(APPEND text "${name} -> ${below}\n")
    else()
      string(APPEND text "${name}\n")
    endif()
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/layers/map.txt "${text}")
  # Which folder of src/ each layer is made of, for test_layers: "NAME FOLDER".
  get_property(folders GLOBAL PROPERTY launchwright_layer_folders)
  list(JOIN folders "\n" folders)
  file(WRITE ${PROJECT_BINARY_DIR}/layers/folders.txt "${folders}\n")
endfunction()
