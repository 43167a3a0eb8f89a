# cmake -DVELLINE_DLL=<dll> -DVELLINE_OBJDUMP=<objdump> -DVELLINE_CXXFILT=<c++filt>
#       -DVELLINE_MAP=<version script> -DVELLINE_C_HEADER=<C interface header>
#       -P VellineWindowsExports.cmake
#
# Fails unless the DLL exports exactly the library's interface: every name in
# its export table matches a pattern of the version script that gives the
# Linux library its interface, and every exported class, both twins of
# every exported free function and every function of the C interface header
# are there, and no vu_ function that the header does not declare.
cmake_policy(VERSION 3.21)

set(_classes CMarketDataConfigurationFile "norv::NorvSingleton<CAppendixA>"
    "norv::NorvSingleton<CAppendixP>" CAppendixA CAppendixP CAppendixPConfigurationNotifier
    CVellineParser CKestVellineDecoder CSanitizeQuarnRow CKestVellineEncoder CPageRowUpdate
    CPageImage CRecordImage CInsertChecker)
set(_functions IsValidValue IsValidInteger IsValidEnumerated IsValidPrice IsValidDate
    IsValidTime IsValidTimeWithSeconds)

# The export table's names, demangled, one per line.
execute_process(COMMAND ${VELLINE_OBJDUMP} -p ${VELLINE_DLL}
                OUTPUT_VARIABLE _dump RESULT_VARIABLE _result)
if(_result)
  message(FATAL_ERROR "${VELLINE_OBJDUMP} -p ${VELLINE_DLL} failed")
endif()
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)+"
       _table "${_dump}")
string(REGEX REPLACE "[^\n]*Table\n" "" _table "${_table}")
string(REGEX REPLACE "\t\\[ *[0-9]+\\] " "" _table "${_table}")
file(WRITE ${VELLINE_DLL}.exports "${_table}")
execute_process(COMMAND ${VELLINE_CXXFILT} INPUT_FILE ${VELLINE_DLL}.exports
                OUTPUT_VARIABLE _table)
string(REPLACE "\n" ";" _exports "${_table}")
list(REMOVE_ITEM _exports "")
list(LENGTH _exports _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "${VELLINE_DLL} exports nothing")
endif()

# The C++ globs of the version script's global part, as anchored regular
# expressions. Its local part names private members that a DLL exports with
# its class anyway.
file(STRINGS ${VELLINE_MAP} _lines)
set(_patterns "")
set(_inside FALSE)
set(_global FALSE)
foreach(_line IN LISTS _lines)
  string(STRIP "${_line}" _line)
  if(_line MATCHES "^(global|local):$")
    set(_global FALSE)
    if(CMAKE_MATCH_1 STREQUAL "global")
      set(_global TRUE)
    endif()
  elseif(_global AND _line MATCHES "^extern \"C\\+\\+\" {")
    set(_inside TRUE)
  elseif(_inside AND _line MATCHES "^}")
    set(_inside FALSE)
  elseif(_line MATCHES "^(.+);$" AND (_inside OR _line MATCHES "^vu_"))
    string(REGEX REPLACE "([][.+^$()|\\\\<>])" "\\\\\\1" _regex "${CMAKE_MATCH_1}")
    string(REPLACE "*" ".*" _regex "${_regex}")
    string(REPLACE "?" "." _regex "${_regex}")
    list(APPEND _patterns "^${_regex}$")
  endif()
endforeach()

set(_failures "")
foreach(_name IN LISTS _exports)
  set(_matched FALSE)
  foreach(_regex IN LISTS _patterns)
    if(_name MATCHES "${_regex}")
      set(_matched TRUE)
      break()
    endif()
  endforeach()
  if(NOT _matched)
    string(APPEND _failures "  exported but not in the interface: ${_name}\n")
  endif()
endforeach()

foreach(_class IN LISTS _classes)
  string(REGEX REPLACE "([][.+^$()|\\\\<>])" "\\\\\\1" _regex "${_class}")
  set(_found ${_exports})
  list(FILTER _found INCLUDE REGEX "^(${_regex}::|vtable for ${_regex}$)")
  if(NOT _found)
    string(APPEND _failures "  class not exported: ${_class}\n")
  endif()
endforeach()
foreach(_function IN LISTS _functions)
  set(_twins ${_exports})
  list(FILTER _twins INCLUDE REGEX "^${_function}\\(")
  set(_wide ${_twins})
  list(FILTER _wide INCLUDE REGEX "wchar_t")
  list(FILTER _twins EXCLUDE REGEX "wchar_t")
  if(NOT _twins OR NOT _wide)
    string(APPEND _failures "  narrow or wide twin not exported: ${_function}\n")
  endif()
endforeach()

# The C interface: every function its header declares, by its plain name,
# and no other vu_ name, so that the .def made from the header lists every
# one the DLL exports.
include(${CMAKE_CURRENT_LIST_DIR}/VellineCFunctions.cmake)
velline_c_functions(${VELLINE_C_HEADER} _c_functions)
foreach(_function IN LISTS _c_functions)
  if(NOT _function IN_LIST _exports)
    string(APPEND _failures "  C function not exported: ${_function}\n")
  endif()
endforeach()
foreach(_name IN LISTS _exports)
  if(_name MATCHES "^vu_" AND NOT _name IN_LIST _c_functions)
    string(APPEND _failures "  exported but not declared in the C header: ${_name}\n")
  endif()
endforeach()
if(NOT _c_functions)
  string(APPEND _failures "  no C function declared in ${VELLINE_C_HEADER}\n")
endif()

if(_failures)
  message(FATAL_ERROR "${VELLINE_DLL}:\n${_failures}")
endif()
message(STATUS "${VELLINE_DLL}: ${_count} exports, exactly the interface")
