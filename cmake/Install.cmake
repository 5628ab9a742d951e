# What `cmake --install` puts in place for programs that use the pick box:
# the libraries, their headers, a CMake package (find_package(PickChar)
# with the imported targets PickChar::pickchar and PickChar::platform, and
# pickchar_add_form_resources), and a pkg-config file.
include(CMakePackageConfigHelpers)

set(_pickchar_libraries pickchar_core pickchar_graphics pickchar_controls pickchar_platform pickchar)
set_target_properties(pickchar_core PROPERTIES EXPORT_NAME core)
set_target_properties(pickchar_graphics PROPERTIES EXPORT_NAME graphics)
set_target_properties(pickchar_controls PROPERTIES EXPORT_NAME controls)
set_target_properties(pickchar_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(pickchar PROPERTIES EXPORT_NAME pickchar)

install(TARGETS ${_pickchar_libraries}
  EXPORT PickCharTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar)

# Headers keep their layer folders, so includes read "platform/Forms.h" and
# "component/PickChar.h" in the project and outside it alike.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/component
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pickchar
  FILES_MATCHING PATTERN "*.h"
  # The X11 backend's own files include Xlib; only its front header is public.
  PATTERN "X11Connection.h" EXCLUDE
  PATTERN "X11Headers.h" EXCLUDE
  PATTERN "X11Keyboard.h" EXCLUDE
  PATTERN "X11MessageBox.h" EXCLUDE
  PATTERN "X11Window.h" EXCLUDE)

set(_pickchar_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/PickChar)
install(EXPORT PickCharTargets NAMESPACE PickChar:: DESTINATION ${_pickchar_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PickCharConfig.cmake.in
  ${PROJECT_BINARY_DIR}/PickCharConfig.cmake
  INSTALL_DESTINATION ${_pickchar_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/PickCharConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/PickCharConfig.cmake
  ${PROJECT_BINARY_DIR}/PickCharConfigVersion.cmake
  DESTINATION ${_pickchar_cmake_dir})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/FormResources.cmake
  DESTINATION ${_pickchar_cmake_dir} RENAME PickCharFormResources.cmake)

# The pkg-config file finds the prefix from where it lies, so the package
# can be installed with `cmake --install --prefix` anywhere.
file(RELATIVE_PATH PICKCHAR_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" PICKCHAR_PC_TO_PREFIX "${PICKCHAR_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/pickchar.pc.in ${PROJECT_BINARY_DIR}/pickchar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pickchar.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
