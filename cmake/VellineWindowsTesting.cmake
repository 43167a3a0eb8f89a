# Testing on Windows.
#
# GoogleTest and GoogleMock: found installed on a Windows host; in a cross
# build compiled with the project's own compiler from Debian's source package
# (googletest, in /usr/src/googletest). Either way GTest::gtest, GTest::gmock
# and GTest::gtest_main exist afterwards.
#
# The test WindowsDll.ExportsExactlyTheInterface checks the DLL's export
# table (see VellineWindowsExports.cmake), and WindowsDll.MsvcClient that
# vellineutils.lib links a client built with Microsoft's conventions (clang
# for x86_64-pc-windows-msvc and lld-link, no C runtime).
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

find_program(VELLINE_CLANG clang)
find_program(VELLINE_LLD_LINK lld-link)
if(VELLINE_MSVC_IMPORT_LIBRARY AND VELLINE_CLANG AND VELLINE_LLD_LINK)
  set(_client_source ${PROJECT_SOURCE_DIR}/tests/windows/msvc_client.c)
  set(_client_dir ${PROJECT_BINARY_DIR}/msvc-client)
  set(_client ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/msvc_client.exe)
  add_custom_command(OUTPUT ${_client}
    COMMAND ${VELLINE_DLLTOOL} -m i386:x86-64 -d ${PROJECT_SOURCE_DIR}/tests/windows/kernel32.def
            -l ${_client_dir}/kernel32.lib
    COMMAND ${VELLINE_CLANG} --target=x86_64-pc-windows-msvc -ffreestanding -fno-stack-protector
            -std=c99 -Wall -Wextra -pedantic -Werror -I${PROJECT_SOURCE_DIR}
            -I${PROJECT_BINARY_DIR}/include -c ${_client_source} -o ${_client_dir}/msvc_client.obj
    COMMAND ${VELLINE_LLD_LINK} /nologo /entry:start /subsystem:console /nodefaultlib
            /out:${_client} ${_client_dir}/msvc_client.obj ${VELLINE_MSVC_IMPORT_LIBRARY}
            ${_client_dir}/kernel32.lib
    DEPENDS ${_client_source} ${PROJECT_SOURCE_DIR}/tests/windows/kernel32.def
            ${VELLINE_MSVC_IMPORT_LIBRARY}
    WORKING_DIRECTORY ${_client_dir}
    COMMENT "Building msvc_client.exe with clang and lld-link against vellineutils.lib")
  file(MAKE_DIRECTORY ${_client_dir})
  add_custom_target(velline_msvc_client ALL DEPENDS ${_client})
  add_dependencies(velline_msvc_client vellineutils)
  add_test(NAME WindowsDll.MsvcClient COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${_client})
  set_tests_properties(WindowsDll.MsvcClient PROPERTIES
    ENVIRONMENT VELLINE_MARKET_DATA=${PROJECT_SOURCE_DIR}/examples/marketdata)
else()
  message(STATUS "WindowsDll.MsvcClient left out: it needs clang, lld-link and vellineutils.lib")
endif()
