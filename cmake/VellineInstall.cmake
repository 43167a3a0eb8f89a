# Installs the library, its CMake package (VellineUtils::VellineUtils) and a
# pkg-config file.
include(CMakePackageConfigHelpers)

set(VELLINEUTILS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VellineUtils)

install(TARGETS vellineutils EXPORT VellineUtilsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VellineUtilsTargets
  NAMESPACE VellineUtils::
  DESTINATION ${VELLINEUTILS_CMAKE_DIR})

configure_package_config_file(cmake/VellineUtilsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VellineUtilsConfig.cmake
  INSTALL_DESTINATION ${VELLINEUTILS_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VellineUtilsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/VellineUtilsConfig.cmake
  ${PROJECT_BINARY_DIR}/VellineUtilsConfigVersion.cmake
  DESTINATION ${VELLINEUTILS_CMAKE_DIR})

# The .pc file finds its prefix relative to itself, so the install can move.
file(RELATIVE_PATH VELLINEUTILS_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/vellineutils.pc.in ${PROJECT_BINARY_DIR}/vellineutils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vellineutils.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
