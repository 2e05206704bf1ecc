# launchwright_layer(TARGET FOLDER SOURCES... [LAYERS...] [LIBS...])
# One folder of src/ as one static library that links only the layers named
# (those below it). Its headers are reachable only through the include
# folder made here, build/layers/TARGET, which holds FOLDER as a link to the
# sources: a target sees a layer's headers only when it links that layer, so
# an include that reaches up (or sideways into a layer it does not link)
# fails that library's own build with "No such file or directory". Includes
# keep their form from src/ ("deploy/copy/tree_copy.h").
function(launchwright_layer target folder)
  cmake_parse_arguments(arg "" "" "SOURCES;LAYERS;LIBS" ${ARGN})
  add_library(${target} STATIC ${arg_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${arg_LAYERS} PRIVATE launchwright_options ${arg_LIBS})
  set_property(GLOBAL APPEND PROPERTY launchwright_layers ${target})
endfunction()
