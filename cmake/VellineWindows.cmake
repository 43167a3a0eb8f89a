# Windows builds (MinGW-w64, natively or cross-built from Linux).
#
# Programs and DLLs go to <build>/bin, next to the MinGW runtime DLLs they
# need, so that every program there runs as it stands: under Wine here, or on
# Windows after copying the folder. The runtime DLLs are installed with the
# library, since its C++ interface shares one runtime with its clients.
# DLLs are named as on Windows (vellineutils.dll); import libraries keep
# MinGW's lib prefix (libvellineutils.dll.a), so -lvellineutils finds them.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(_velline_runtime_dlls "")
  foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${_path}" AND EXISTS "${_path}")
      list(APPEND _velline_runtime_dlls ${_path})
    endif()
  endforeach()
  file(COPY ${_velline_runtime_dlls} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  install(FILES ${_velline_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Cross-building from Linux: the header-only libraries that the project uses
# (Boost, CLI11, nlohmann-json) are taken from the host's Debian packages
# through a folder of links to them alone, so that the host's C library
# headers in /usr/include never reach the Windows compiler.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(_velline_host ${PROJECT_BINARY_DIR}/host-headers)
  foreach(_entry include/boost include/CLI include/nlohmann share/cmake/CLI11
                 share/cmake/nlohmann_json)
    if(EXISTS /usr/${_entry} AND NOT EXISTS ${_velline_host}/${_entry})
      get_filename_component(_parent ${_velline_host}/${_entry} DIRECTORY)
      file(MAKE_DIRECTORY ${_parent})
      file(CREATE_LINK /usr/${_entry} ${_velline_host}/${_entry} SYMBOLIC)
    endif()
  endforeach()
  list(APPEND CMAKE_FIND_ROOT_PATH ${_velline_host})
  set(Boost_NO_BOOST_CMAKE ON)
  set(Boost_INCLUDE_DIR ${_velline_host}/include CACHE PATH "Boost headers")
endif()
