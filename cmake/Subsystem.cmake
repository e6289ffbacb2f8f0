# img_subsystem(name [SHARES header...] [USES subsystem...] SOURCES file...)
#
# One subsystem folder of a library: an object library of its own, whose include path reaches
# the public headers (include/), the headers of its own folder, and the headers that the
# subsystems it USES share with the others (their SHARES). No other private header of another
# folder can be included: the build does not find it.
#
# The headers keep their names ("gem/run.h"): the include path is a folder of the build
# tree that holds only a link to the subsystem's own folder, and the shared headers are reached
# through a folder that holds only links to them.
set(IMG_SUBSYSTEM_VIEWS ${CMAKE_BINARY_DIR}/subsystem-views)

function(img_link original link)
  get_filename_component(folder ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(REMOVE ${link})
  file(CREATE_LINK ${original} ${link} SYMBOLIC)
endfunction()

# img_own_include_path(target folder): the public headers and the headers of `folder` only.
function(img_own_include_path target folder)
  set(own ${IMG_SUBSYSTEM_VIEWS}/${folder}/own)
  img_link(${CMAKE_SOURCE_DIR}/${folder} ${own}/${folder})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/include ${own})
endfunction()

# img_link_time_optimization(target): the target is optimised at link time when the build is
# (IMG_LINK_TIME_OPTIMIZATION); its calls of its own exported functions may then be inlined.
function(img_link_time_optimization target)
  if(IMG_LINK_TIME_OPTIMIZATION)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
endfunction()

function(img_subsystem name)
  cmake_parse_arguments(S "" "" "SHARES;USES;SOURCES" ${ARGN})
  set(target img_${name})
  add_library(${target} OBJECT ${S_SOURCES})
  img_link_time_optimization(${target})
  img_own_include_path(${target} ${name})

  set(shared ${IMG_SUBSYSTEM_VIEWS}/${name}/shared)
  file(REMOVE_RECURSE ${shared})  # a header no longer shared is no longer found
  file(MAKE_DIRECTORY ${shared})
  foreach(header IN LISTS S_SHARES)
    img_link(${CMAKE_SOURCE_DIR}/${name}/${header} ${shared}/${name}/${header})
  endforeach()
  target_include_directories(${target} INTERFACE ${shared})
  foreach(used IN LISTS S_USES)
    target_link_libraries(${target} PRIVATE img_${used})
  endforeach()
endfunction()
