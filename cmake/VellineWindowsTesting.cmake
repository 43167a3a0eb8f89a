# Testing on Windows.
#
# GoogleTest and GoogleMock: found installed on a Windows host; in a cross
# build compiled with the project's own compiler from Debian's source package
# (googletest, in /usr/src/googletest). Either way GTest::gtest, GTest::gmock
# and GTest::gtest_main exist afterwards.
#
# The test WindowsDll.ExportsExactlyTheInterface checks the DLL's export
# table (see VellineWindowsExports.cmake).
if(CMAKE_CROSSCOMPILING)
  set(VELLINE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
      "GoogleTest sources used when cross-compiling")
  if(NOT EXISTS ${VELLINE_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${VELLINE_GOOGLETEST_SOURCE_DIR}: "
                        "install the Debian package googletest")
  endif()
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VELLINE_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

find_program(VELLINE_CXXFILT NAMES ${CMAKE_CXX_COMPILER_TARGET}-c++filt
             x86_64-w64-mingw32-c++filt c++filt)
if(CMAKE_OBJDUMP AND VELLINE_CXXFILT)
  add_test(NAME WindowsDll.ExportsExactlyTheInterface
           COMMAND ${CMAKE_COMMAND} -DVELLINE_DLL=$<TARGET_FILE:vellineutils>
                   -DVELLINE_OBJDUMP=${CMAKE_OBJDUMP} -DVELLINE_CXXFILT=${VELLINE_CXXFILT}
                   -DVELLINE_MAP=${PROJECT_SOURCE_DIR}/cmake/vellineutils.map
                   -DVELLINE_C_HEADER=${PROJECT_SOURCE_DIR}/vellineutils/vellineutils_c.h
                   -P ${CMAKE_CURRENT_LIST_DIR}/VellineWindowsExports.cmake)
endif()
