# What `cmake --install` puts in place for programs that use the pick box:
# the libraries (static, or shared with versioned names), the public
# headers, the form-resource checker, a CMake package (find_package(PickChar
# 1.0) with the imported targets PickChar::pickchar and PickChar::platform,
# and pickchar_add_form_resources), and a pkg-config file. The same package
# is usable from the build tree: -DPickChar_DIR=<build dir>.
include(CMakePackageConfigHelpers)

set(_pickchar_libraries pickchar_core pickchar_graphics pickchar_backend pickchar_controls pickchar_platform pickchar)
set_target_properties(pickchar_core PROPERTIES EXPORT_NAME core)
set_target_properties(pickchar_graphics PROPERTIES EXPORT_NAME graphics)
set_target_properties(pickchar_backend PROPERTIES EXPORT_NAME backend)
set_target_properties(pickchar_controls PROPERTIES EXPORT_NAME controls)
set_target_properties(pickchar_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(pickchar PROPERTIES EXPORT_NAME pickchar)
set_target_properties(pickchar-formcheck PROPERTIES EXPORT_NAME formcheck)
# libpickchar.so.1 -> libpickchar.so.1.0.0: programs depend on the major
# version, which changes when the interface does.
set_target_properties(pickchar_core pickchar_graphics pickchar_backend pickchar_controls pickchar PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})

install(TARGETS ${_pickchar_libraries}
  EXPORT PickCharTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar)
# The accessibility bridge, which the controls load only when it is wanted.
install(TARGETS pickchar_a11y LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/pickchar)

# The public headers, in their layer folders, so includes read
# "platform/controls/Forms.h" and "component/PickChar.h" in the project and
# outside it alike: the headers a program includes and those they include.
# The rest stays inside the project: the text engine and its cache, the file
# writer, the backends' wait sources and message window, the X11 and Wayland
# backends' own files (all but their fronts and X11Translations.h), the
# form's sink of its window's events, the accessibility bridge's own files
# (all of a11y/ but Accessibility.h), the
# pick box's paint geometry and its descriptions for assistive technology,
# and the tests' choice-list checker.
set(_pickchar_public_headers
  platform/core/Export.h
  platform/core/SysUtils.h
  platform/core/Set.h
  platform/core/Classes.h
  platform/core/Reader.h
  platform/core/Writer.h
  platform/core/Locale.h
  platform/core/Messages.h
  platform/graphics/GraphicsTypes.h
  platform/graphics/Graphics.h
  platform/graphics/Surface.h
  platform/graphics/EditLine.h
  platform/backend/Backend.h
  platform/backend/Clipboard.h
  platform/backend/KeyStroke.h
  platform/backend/DeviceScale.h
  platform/backend/headless/HeadlessClipboard.h
  platform/backend/headless/HeadlessInputMethod.h
  platform/backend/KeyTranslations.h
  platform/backend/x11/X11Backend.h
  platform/backend/x11/X11Translations.h
  platform/backend/wayland/WaylandBackend.h
  platform/controls/Controls.h
  platform/controls/Control.h
  platform/controls/ControlRef.h
  platform/controls/MessageRecords.h
  platform/controls/WinControl.h
  platform/controls/CustomControl.h
  platform/controls/GraphicControl.h
  platform/controls/StdCtrls.h
  platform/controls/Alignment.h
  platform/controls/Label.h
  platform/controls/ButtonControl.h
  platform/controls/Button.h
  platform/controls/CheckBox.h
  platform/controls/Edit.h
  platform/controls/GroupBox.h
  platform/controls/ExtCtrls.h
  platform/controls/Panel.h
  platform/controls/ModalResult.h
  platform/controls/Dialogs.h
  platform/controls/Forms.h
  platform/controls/Form.h
  platform/controls/HintWindow.h
  platform/controls/Application.h
  platform/controls/Menus.h
  platform/controls/Sound.h
  platform/controls/HeadlessDriver.h
  platform/controls/Accessible.h
  platform/controls/ControlAccessible.h
  platform/a11y/Accessibility.h
  component/PickChar.h)
foreach(_header IN LISTS _pickchar_public_headers)
  get_filename_component(_folder ${_header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar/${_folder})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/generated/platform/Version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar/platform)

# Installed programs found THeadlessDriver in the headless backend's header
# before the driver moved to the controls, which no backend file may
# include: the installed header is the backend's with the driver's after it.
set(_headless_header platform/backend/headless/HeadlessBackend.h)
file(READ ${PROJECT_SOURCE_DIR}/${_headless_header} _text)
string(APPEND _text "\n// Programs found the driver here before it moved to the controls.\n"
                    "#include \"platform/controls/HeadlessDriver.h\"\n")
set(_installed_headless ${PROJECT_BINARY_DIR}/installed/${_headless_header})
set(_written "")
if(EXISTS ${_installed_headless})
  file(READ ${_installed_headless} _written)
endif()
if(NOT _written STREQUAL _text)
  file(WRITE ${_installed_headless} "${_text}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${_headless_header})
install(FILES ${_installed_headless} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar/platform/backend/headless)

# Programs written before the layers had folders include the headers by
# their flat names ("platform/Forms.h"), and they stay a public interface:
# each old name is a header that includes the new one. platform/Forms.h
# brings the headless driver too, which forms' programs found beside the
# headless backend then. Inside the project the old names are refused, so
# the project's own code always says which layer it uses.
set(_pickchar_flat_headers
  "Export.h:core/Export.h"
  "SysUtils.h:core/SysUtils.h"
  "Set.h:core/Set.h"
  "Classes.h:core/Classes.h"
  "Reader.h:core/Reader.h"
  "Writer.h:core/Writer.h"
  "Locale.h:core/Locale.h"
  "Messages.h:core/Messages.h"
  "GraphicsTypes.h:graphics/GraphicsTypes.h"
  "Graphics.h:graphics/Graphics.h"
  "render/Surface.h:graphics/Surface.h"
  "Controls.h:controls/Controls.h"
  "StdCtrls.h:controls/StdCtrls.h"
  "Forms.h:controls/Forms.h,controls/HeadlessDriver.h"
  "Menus.h:controls/Menus.h"
  "Accessible.h:controls/Accessible.h"
  "ControlAccessible.h:controls/ControlAccessible.h")
foreach(_entry IN LISTS _pickchar_flat_headers)
  string(REGEX REPLACE "[:,]" ";" _parts "${_entry}")
  list(POP_FRONT _parts _old)
  set(_text "#pragma once\n// The header's name from before the layers had folders.\n")
  string(APPEND _text "#ifdef PICKCHAR_INSIDE_PROJECT\n#error \"platform/${_old}: include the header from its layer's folder\"\n#endif\n")
  foreach(_new IN LISTS _parts)
    string(APPEND _text "#include \"platform/${_new}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/compat/platform/${_old} CONTENT "${_text}")
  get_filename_component(_folder ${_old} DIRECTORY)
  install(FILES ${PROJECT_BINARY_DIR}/compat/platform/${_old}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar/platform/${_folder})
endforeach()

set(_pickchar_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/PickChar)
install(EXPORT PickCharTargets NAMESPACE PickChar:: DESTINATION ${_pickchar_cmake_dir})
# Static libraries need the libraries they use found again by the program.
if(BUILD_SHARED_LIBS)
  set(PICKCHAR_STATIC OFF)
else()
  set(PICKCHAR_STATIC ON)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PickCharConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install/PickCharConfig.cmake
  INSTALL_DESTINATION ${_pickchar_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PickCharConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/install/PickCharConfig.cmake
  ${PROJECT_BINARY_DIR}/PickCharConfigVersion.cmake
  DESTINATION ${_pickchar_cmake_dir})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/FormResources.cmake
  DESTINATION ${_pickchar_cmake_dir} RENAME PickCharFormResources.cmake)

# The package in the build tree, beside PickCharConfigVersion.cmake.
export(EXPORT PickCharTargets NAMESPACE PickChar:: FILE ${PROJECT_BINARY_DIR}/PickCharTargets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PickCharConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PickCharConfig.cmake
  INSTALL_DESTINATION ${PROJECT_BINARY_DIR}
  INSTALL_PREFIX ${PROJECT_BINARY_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/FormResources.cmake ${PROJECT_BINARY_DIR}/PickCharFormResources.cmake
  COPYONLY)

# The pkg-config file finds the prefix from where it lies, so the package
# can be installed with `cmake --install --prefix` anywhere. What the
# libraries use is required publicly for static libraries, which a program
# must link with it, and privately for shared ones. A program that links
# the static libraries is told where the accessibility module lies as a run
# path of its own (the folder holds nothing else), where the layer looks
# for it: shared libraries find it beside themselves.
file(RELATIVE_PATH PICKCHAR_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" PICKCHAR_PC_TO_PREFIX "${PICKCHAR_PC_TO_PREFIX}")
if(PICKCHAR_STATIC)
  set(PICKCHAR_PC_REQUIRES "Requires")
  set(PICKCHAR_PC_MODULE_PATH " -Wl,-rpath,\${libdir}/pickchar")
else()
  set(PICKCHAR_PC_REQUIRES "Requires.private")
  set(PICKCHAR_PC_MODULE_PATH "")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/pickchar.pc.in ${PROJECT_BINARY_DIR}/pickchar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pickchar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
