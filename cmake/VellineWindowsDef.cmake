# cmake -DVELLINE_C_HEADER=<C interface header> -DVELLINE_DLL_NAME=<name.dll>
#       -DVELLINE_DEF=<output> -P VellineWindowsDef.cmake
#
# Writes the module-definition file of the DLL's C interface: every function
# that the C header declares, by its plain name. From it an import library for
# Microsoft's linker is made (`lib /def:vellineutils.def /machine:x64`, or
# llvm-dlltool, or MinGW's dlltool).
cmake_policy(VERSION 3.21)
include(${CMAKE_CURRENT_LIST_DIR}/VellineCFunctions.cmake)

velline_c_functions(${VELLINE_C_HEADER} _functions)
if(NOT _functions)
  message(FATAL_ERROR "no C function declared in ${VELLINE_C_HEADER}")
endif()
set(_text "LIBRARY ${VELLINE_DLL_NAME}\nEXPORTS\n")
foreach(_function IN LISTS _functions)
  string(APPEND _text "  ${_function}\n")
endforeach()
file(WRITE ${VELLINE_DEF}.new "${_text}")
file(COPY_FILE ${VELLINE_DEF}.new ${VELLINE_DEF} ONLY_IF_DIFFERENT)
file(REMOVE ${VELLINE_DEF}.new)
