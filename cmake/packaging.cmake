# The installable package: a CMake package (find_package(orvo) gives
# orvo::orvo) and a pkg-config file.  The library, its header, the tools
# and the EPSG tables install themselves where they are defined.
include(CMakePackageConfigHelpers)

set(ORVO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvo
    CACHE STRING "Where the CMake package files of orvo are installed")
# ORVO_INSTALL_CSVDIR (share/orvo/epsg_csv) is set beside the library.

install(EXPORT orvoTargets
  NAMESPACE orvo::
  FILE orvoTargets.cmake
  DESTINATION ${ORVO_INSTALL_CMAKEDIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/orvoConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/orvoConfig.cmake
  INSTALL_DESTINATION ${ORVO_INSTALL_CMAKEDIR}
  PATH_VARS ORVO_INSTALL_CSVDIR)
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/orvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/orvoConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/orvoConfigVersion.cmake
  DESTINATION ${ORVO_INSTALL_CMAKEDIR})

# The pkg-config file finds its prefix from its own location, so that the
# installed tree can be moved (or installed with --prefix) as a whole.
set(ORVO_PC_PREFIX "\${pcfiledir}")
set(ORVO_PC_DEPTH ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
while(NOT ORVO_PC_DEPTH STREQUAL "" AND NOT ORVO_PC_DEPTH STREQUAL ".")
  get_filename_component(ORVO_PC_DEPTH ${ORVO_PC_DEPTH} DIRECTORY)
  string(APPEND ORVO_PC_PREFIX "/..")
endwhile()
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvo.pc.in
  ${CMAKE_CURRENT_BINARY_DIR}/orvo.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvo.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
