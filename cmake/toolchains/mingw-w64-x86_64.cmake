# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64), and runs the Windows programs it builds (tests,
# gtest discovery) under Wine (wine64) in a quiet prefix of the build tree.
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model gives the whole C++ thread library, as on Linux.
set(VELLINE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELLINE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELLINE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELLINE_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW-w64 tree only, never from the
# host's /usr/include or /usr/lib; host tools stay usable.
set(CMAKE_FIND_ROOT_PATH /usr/${VELLINE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
