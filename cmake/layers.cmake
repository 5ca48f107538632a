# gs_layer_includes(<target> <folder>): <target>, and whatever links it, may
# include the headers of <folder> as "<folder>/name.h". Each layer's folder
# gets an include root of its own in the build tree (a link to the folder),
# and nothing else of the source tree is on a layer's include path: a layer
# can include only the layers it links, which are all below it.
function(gs_layer_includes target folder)
  string(REPLACE "/" "_" root_name "${folder}")
  set(root ${CMAKE_BINARY_DIR}/layer_includes/${root_name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
