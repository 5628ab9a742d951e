# What `cmake --install` puts in place for programs that use the pick box:
# the libraries (static, or shared with versioned names), the public
# headers, the form-resource checker, a CMake package (find_package(PickChar
# 1.0) with the imported targets PickChar::pickchar and PickChar::platform,
# and pickchar_add_form_resources), and a pkg-config file. The same package
# is usable from the build tree: -DPickChar_DIR=<build dir>.
include(CMakePackageConfigHelpers)

set(_pickchar_libraries pickchar_core pickchar_graphics pickchar_controls pickchar_platform pickchar)
set_target_properties(pickchar_core PROPERTIES EXPORT_NAME core)
set_target_properties(pickchar_graphics PROPERTIES EXPORT_NAME graphics)
set_target_properties(pickchar_controls PROPERTIES EXPORT_NAME controls)
set_target_properties(pickchar_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(pickchar PROPERTIES EXPORT_NAME pickchar)
set_target_properties(pickchar-formcheck PROPERTIES EXPORT_NAME formcheck)
# libpickchar.so.1 -> libpickchar.so.1.0.0: programs depend on the major
# version, which changes when the interface does.
set_target_properties(pickchar_core pickchar_graphics pickchar_controls pickchar PROPERTIES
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
# "platform/Forms.h" and "component/PickChar.h" in the project and outside it
# alike: the headers a program includes and those they include. The rest
# stays inside the project: the text engine and its cache, the file writer,
# the backends' wait sources and message window, the X11 and Wayland
# backends' own files (all but their fronts and X11Translations.h), the
# accessibility bridge's own files (all of a11y/ but Accessibility.h), the
# pick box's paint geometry and its descriptions for assistive technology,
# and the tests' choice-list checker.
set(_pickchar_public_headers
  platform/Export.h
  platform/SysUtils.h
  platform/Set.h
  platform/Classes.h
  platform/Reader.h
  platform/Writer.h
  platform/Locale.h
  platform/GraphicsTypes.h
  platform/Graphics.h
  platform/Messages.h
  platform/Controls.h
  platform/StdCtrls.h
  platform/Forms.h
  platform/Menus.h
  platform/Accessible.h
  platform/ControlAccessible.h
  platform/a11y/Accessibility.h
  platform/render/Surface.h
  platform/backend/Backend.h
  platform/backend/DeviceScale.h
  platform/backend/headless/HeadlessBackend.h
  platform/backend/headless/HeadlessInputMethod.h
  platform/backend/KeyTranslations.h
  platform/backend/x11/X11Backend.h
  platform/backend/x11/X11Translations.h
  platform/backend/wayland/WaylandBackend.h
  component/PickChar.h)
foreach(_header IN LISTS _pickchar_public_headers)
  get_filename_component(_folder ${_header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${_header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar/${_folder})
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/generated/platform/Version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar/platform)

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
# must link with it, and privately for shared ones.
file(RELATIVE_PATH PICKCHAR_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" PICKCHAR_PC_TO_PREFIX "${PICKCHAR_PC_TO_PREFIX}")
if(PICKCHAR_STATIC)
  set(PICKCHAR_PC_REQUIRES "Requires")
else()
  set(PICKCHAR_PC_REQUIRES "Requires.private")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/pickchar.pc.in ${PROJECT_BINARY_DIR}/pickchar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pickchar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
