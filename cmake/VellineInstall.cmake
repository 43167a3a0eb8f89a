# Installs the library, its CMake package (VellineUtils::VellineUtils for the
# C++ interface, VellineUtils::C for the C interface) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(VELLINEUTILS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VellineUtils)

install(TARGETS vellineutils vellineutils_cxx EXPORT VellineUtilsTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT VellineUtilsTargets
  NAMESPACE VellineUtils::
  DESTINATION ${VELLINEUTILS_CMAKE_DIR}
  COMPONENT Development)

configure_package_config_file(cmake/VellineUtilsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VellineUtilsConfig.cmake
  INSTALL_DESTINATION ${VELLINEUTILS_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VellineUtilsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/VellineUtilsConfig.cmake
  ${PROJECT_BINARY_DIR}/VellineUtilsConfigVersion.cmake
  DESTINATION ${VELLINEUTILS_CMAKE_DIR}
  COMPONENT Development)

# The .pc file finds its prefix relative to itself, so the install can move.
file(RELATIVE_PATH VELLINEUTILS_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/vellineutils.pc.in ${PROJECT_BINARY_DIR}/vellineutils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vellineutils.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)
