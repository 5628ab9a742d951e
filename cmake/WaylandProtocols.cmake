# pickchar_wayland_protocols(LIBRARY XML...): the client code of Wayland
# protocols as an object library, generated at build time with
# wayland-scanner from each protocol's XML file (a full path) and never kept
# in the tree. Those who link LIBRARY include NAME-client-protocol.h from
# its folder, a system include directory: the generated inline functions
# cast in C's style, which the project's warnings would refuse.
pkg_get_variable(PICKCHAR_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT PICKCHAR_WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-scanner is missing (Debian package libwayland-bin)")
endif()

function(pickchar_wayland_protocols library)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${library})
  set(sources)
  foreach(xml IN LISTS ARGN)
    get_filename_component(name ${xml} NAME_WE)
    add_custom_command(
      OUTPUT ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${PICKCHAR_WAYLAND_SCANNER} client-header ${xml} ${dir}/${name}-client-protocol.h
      COMMAND ${PICKCHAR_WAYLAND_SCANNER} private-code ${xml} ${dir}/${name}-protocol.c
      DEPENDS ${xml}
      COMMENT "Generating the Wayland protocol code of ${name}"
      VERBATIM)
    list(APPEND sources ${dir}/${name}-client-protocol.h ${dir}/${name}-protocol.c)
  endforeach()
  add_library(${library} OBJECT ${sources})
  target_link_libraries(${library} PUBLIC PkgConfig::WAYLAND)
  target_include_directories(${library} SYSTEM INTERFACE ${dir})
endfunction()
