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

# For Microsoft's toolchain: the module-definition file of the C interface
# (vellineutils.def, every exported vu_ function) and, where the build's own
# linker makes none in Microsoft's format (MinGW), the import library
# vellineutils.lib made from it, beside MinGW's libvellineutils.dll.a. Both
# are installed with the development files.
set(VELLINE_DEF ${PROJECT_BINARY_DIR}/vellineutils/vellineutils.def)
set(_velline_c_header ${PROJECT_SOURCE_DIR}/vellineutils/vellineutils_c.h)
add_custom_command(OUTPUT ${VELLINE_DEF}
  COMMAND ${CMAKE_COMMAND} -DVELLINE_C_HEADER=${_velline_c_header}
          -DVELLINE_DLL_NAME=vellineutils.dll -DVELLINE_DEF=${VELLINE_DEF}
          -P ${CMAKE_CURRENT_LIST_DIR}/VellineWindowsDef.cmake
  DEPENDS ${_velline_c_header} ${CMAKE_CURRENT_LIST_DIR}/VellineWindowsDef.cmake
          ${CMAKE_CURRENT_LIST_DIR}/VellineCFunctions.cmake
  COMMENT "Writing vellineutils.def")
set(_velline_msvc_files ${VELLINE_DEF})
if(MINGW)
  # llvm-dlltool and MinGW's dlltool take the same options.
  find_program(VELLINE_DLLTOOL NAMES llvm-dlltool ${CMAKE_DLLTOOL} REQUIRED)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(_velline_machine i386:x86-64)
  else()
    set(_velline_machine i386)
  endif()
  set(VELLINE_MSVC_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/vellineutils/vellineutils.lib)
  add_custom_command(OUTPUT ${VELLINE_MSVC_IMPORT_LIBRARY}
    COMMAND ${VELLINE_DLLTOOL} -m ${_velline_machine} -D vellineutils.dll -d ${VELLINE_DEF}
            -l ${VELLINE_MSVC_IMPORT_LIBRARY}
    DEPENDS ${VELLINE_DEF}
    COMMENT "Making the import library vellineutils.lib for Microsoft's linker")
  list(APPEND _velline_msvc_files ${VELLINE_MSVC_IMPORT_LIBRARY})
endif()
add_custom_target(vellineutils_msvc_files ALL DEPENDS ${_velline_msvc_files})
install(FILES ${_velline_msvc_files} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)

# VellineUtils.Net.dll, the .NET assembly over the C interface, shipped
# beside the DLL where Mono's C# compiler is found (mono-mcs): one assembly
# serves every platform.
find_program(VELLINE_MCS mcs)
if(VELLINE_MCS)
  set(_velline_assembly ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/VellineUtils.Net.dll)
  add_custom_command(OUTPUT ${_velline_assembly}
    COMMAND ${VELLINE_MCS} -nologo -warnaserror -target:library -out:${_velline_assembly}
            ${PROJECT_SOURCE_DIR}/dotnet/VellineUtils.Net.cs
    DEPENDS ${PROJECT_SOURCE_DIR}/dotnet/VellineUtils.Net.cs)
  add_custom_target(vellineutils_net ALL DEPENDS ${_velline_assembly})
  install(FILES ${_velline_assembly} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
