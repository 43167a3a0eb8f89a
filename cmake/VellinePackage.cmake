# Debian packages made from the install rules: `cpack -G DEB` in a build tree
# writes two packages,
#   vellineutils      the shared library (on Windows the DLLs) and velline,
#                     its manual page;
#   vellineutils-dev  the headers, the CMake package, the pkg-config file and
#                     what links against the library (the .so link, or the
#                     import libraries and the .def);
#   vellineutils-wireshark  the Wireshark plugin, where it is built.
# Every install rule names its component; unnamed ones are Runtime.
set(CPACK_PACKAGE_NAME vellineutils)
set(CPACK_PACKAGE_VENDOR VellineUtils)
set(CPACK_PACKAGE_CONTACT "VellineUtils maintainers <vellineutils@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Field dictionary, value validation, insert decoding and encoding for Velline page-feed clients")
set(CPACK_COMPONENTS_ALL Runtime Development)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
if(VELLINEUTILS_BUILD_WIRESHARK)
  list(APPEND CPACK_COMPONENTS_ALL Wireshark)
  set(CPACK_COMPONENT_WIRESHARK_DEPENDS Runtime)
  set(CPACK_DEBIAN_WIRESHARK_PACKAGE_NAME vellineutils-wireshark)
  set(CPACK_DEBIAN_WIRESHARK_PACKAGE_SECTION net)
  # A plugin loads only into the Wireshark version it was built for.
  set(CPACK_DEBIAN_WIRESHARK_PACKAGE_DEPENDS
      "libwireshark-data (>= ${VELLINEUTILS_WIRESHARK_VERSION}), libwireshark-data (<< ${VELLINEUTILS_WIRESHARK_VERSION}.99)")
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME vellineutils)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME vellineutils-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The C++ interface needs Boost's headers; the C interface does not.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_RECOMMENDS "libboost-dev (>= 1.66)")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
if(NOT WIN32)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
