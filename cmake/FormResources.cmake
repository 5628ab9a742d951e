# Form resources compiled into the program.
#
#   pickchar_add_form_resources(<target> <file.dfm>... [CLASSES <class>...])
#
# At build time pickchar-formcheck checks each text file (the reader itself,
# with the classes of the layer and the pick box and the program's own
# component classes that CLASSES names, its form classes among them), so a
# fault, an unknown class included, fails the build as "FILE:LINE: message";
# then it writes a .cpp that holds the file's bytes and a static registrar
# calling pickchar::RegisterFormResource with the class name of the file's
# outer object, so ReadFormResource finds it without any file beside the
# program. The registrar lives in an object file that nothing refers to, so
# for a static library the objects go to the library's consumers instead,
# where the linker cannot drop them.

function(pickchar_add_form_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "CLASSES")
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
  if(NOT _arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "pickchar_add_form_resources(${target}): no form resource given")
  endif()
  set(_classes)
  foreach(_class IN LISTS _arg_CLASSES)
    list(APPEND _classes --class ${_class})
  endforeach()
  set(_outputs)
  set(_seen)
  foreach(_file IN LISTS _arg_UNPARSED_ARGUMENTS)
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
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/${target}_forms"
      COMMAND $<TARGET_FILE:${_checker}> ${_classes} --output ${_out} ${_abs}
      DEPENDS "${_abs}" $<TARGET_FILE:${_checker}>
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
