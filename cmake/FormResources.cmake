# Form resources compiled into the program.
#
#   pickchar_add_form_resources(<target> <file.dfm>...)
#
# At build time each text file is first checked by pickchar-formcheck (the
# reader itself, with the classes of the layer and the pick box), so a
# fault fails the build as "FILE:LINE: message"; then it becomes a generated .cpp that holds its bytes
# and a static registrar calling pickchar::RegisterFormResource with the class
# name of the file's outer object ("object Name: TClass" on its first line),
# so InitInheritedComponent finds it without any file beside the program.
# The registrar lives in an object file that nothing refers to, so for a
# static library the objects go to the library's consumers instead, where
# the linker cannot drop them.
#
# The same file is the generator: the build runs it in script mode
# (cmake -DINPUT=... -DOUTPUT=... -DSOURCE_NAME=... -P FormResources.cmake).

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" _head LIMIT 4096)
  # Tolerant of a byte-order mark and of blank lines before the header.
  if(NOT _head MATCHES "(^|\n)[^\n]*([Oo][Bb][Jj][Ee][Cc][Tt]|[Ii][Nn][Hh][Ee][Rr][Ii][Tt][Ee][Dd])[ \t]+([A-Za-z_][A-Za-z0-9_]*[ \t]*:[ \t]*)?([A-Za-z_][A-Za-z0-9_]*)")
    message(FATAL_ERROR "${INPUT}: the first line must read 'object Name: TClass'")
  endif()
  set(_class "${CMAKE_MATCH_4}")

  file(READ "${INPUT}" _hex HEX)
  string(LENGTH "${_hex}" _hexlen)
  math(EXPR _size "${_hexlen} / 2")
  # Sixteen bytes to a line of the array.
  string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
         "\\1\n    " _hex "${_hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
  string(MAKE_C_IDENTIFIER "${SOURCE_NAME}" _id)

  file(WRITE "${OUTPUT}.tmp" "\
// Generated from ${SOURCE_NAME} by cmake/FormResources.cmake; do not edit.
#include <string_view>

#include \"platform/core/Reader.h\"

namespace {

// One byte more than the file, so an empty file still gives an array.
const unsigned char k${_id}[] = {
    ${_bytes}0x00};

[[maybe_unused]] const bool k${_id}Registered = [] {
    pickchar::RegisterFormResource(
        \"${_class}\", std::string_view(reinterpret_cast<const char*>(k${_id}), ${_size}), \"${SOURCE_NAME}\");
    return true;
}();

}  // namespace
")
  # Leaves the output untouched when nothing changed, so nothing relinks.
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(_PICKCHAR_FORM_RESOURCES_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(pickchar_add_form_resources target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "pickchar_add_form_resources: no target named ${target}")
  endif()
  get_target_property(_type ${target} TYPE)
  # The checker: this project's own program, or the installed package's.
  if(TARGET pickchar-formcheck)
    set(_checker pickchar-formcheck)
  elseif(TARGET PickChar::formcheck)
    set(_checker PickChar::formcheck)
  else()
    message(FATAL_ERROR "pickchar_add_form_resources: the form checker (PickChar::formcheck) is not known; "
                        "use find_package(PickChar) first")
  endif()
  set(_outputs)
  set(_seen)
  foreach(_file IN LISTS ARGN)
    get_filename_component(_abs "${_file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(_name "${_abs}" NAME)
    if(_name IN_LIST _seen)
      message(FATAL_ERROR "pickchar_add_form_resources(${target}): two resources named ${_name}")
    endif()
    list(APPEND _seen "${_name}")
    string(MAKE_C_IDENTIFIER "${_name}" _id)
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/${target}_forms/${_id}.cpp")
    add_custom_command(
      OUTPUT "${_out}"
      COMMAND $<TARGET_FILE:${_checker}> ${_abs}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${_abs} -DOUTPUT=${_out} -DSOURCE_NAME=${_name}
              -P "${_PICKCHAR_FORM_RESOURCES_SCRIPT}"
      DEPENDS "${_abs}" "${_PICKCHAR_FORM_RESOURCES_SCRIPT}" $<TARGET_FILE:${_checker}>
      COMMENT "Checking and embedding form resource ${_name}"
      VERBATIM)
    list(APPEND _outputs "${_out}")
  endforeach()

  if(_type STREQUAL "STATIC_LIBRARY")
    set(_objects ${target}_form_resources)
    if(NOT TARGET ${_objects})
      add_library(${_objects} OBJECT)
      # Inside the project the core library; from the installed package its
      # imported target.
      if(TARGET pickchar_core)
        target_link_libraries(${_objects} PRIVATE pickchar_core)
      else()
        target_link_libraries(${_objects} PRIVATE PickChar::core)
      endif()
      target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${_objects}>)
    endif()
    target_sources(${_objects} PRIVATE ${_outputs})
  else()
    target_sources(${target} PRIVATE ${_outputs})
  endif()
endfunction()
