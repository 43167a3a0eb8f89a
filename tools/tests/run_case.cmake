# Runs one case of the velline tool's tests.
#
# A case is a directory of files:
#   args    the arguments, one per line (paths relative to the source tree)
#   env     optional: VARIABLE=value lines to set; VELLINE_MARKET_DATA is
#           unset otherwise
#   stdin   optional: the bytes given on standard input
#   stdout, stderr, status   what the tool must print and its exit status
#   stdout.regex  in place of stdout, for output that depends on the build:
#           one regular expression a line, which the line of standard output
#           in its place must match whole
# EMULATOR, when set, runs the tool (a cross-compiled build).
# With -DUPDATE=ON the three expected files are written from the run instead.
file(STRINGS ${CASE_DIR}/args _args)
set(_env --unset=VELLINE_MARKET_DATA)
if(EXISTS ${CASE_DIR}/env)
  file(STRINGS ${CASE_DIR}/env _env)
endif()
set(_input /dev/null)
if(CMAKE_HOST_WIN32)
  set(_input NUL)
endif()
if(EXISTS ${CASE_DIR}/stdin)
  set(_input ${CASE_DIR}/stdin)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${_env} ${EMULATOR} ${VELLINE} ${_args}
                WORKING_DIRECTORY ${WORK_DIR}
                INPUT_FILE ${_input}
                OUTPUT_VARIABLE _stdout
                ERROR_VARIABLE _stderr
                RESULT_VARIABLE _status)

set(_streams stdout stderr)
if(EXISTS ${CASE_DIR}/stdout.regex)
  set(_streams stderr)
endif()
if(UPDATE)
  foreach(_stream ${_streams})
    file(WRITE ${CASE_DIR}/${_stream} "${_${_stream}}")
  endforeach()
  file(WRITE ${CASE_DIR}/status "${_status}\n")
  return()
endif()

# A Windows build of the library ends the market data directory with a
# backslash, where the expected texts have the slash of the Linux build.
set(_windows_dir "")
list(FIND _args --dir _at)
if(VELLINE MATCHES "\\.exe$" AND _at GREATER -1)
  math(EXPR _at "${_at} + 1")
  list(GET _args ${_at} _windows_dir)
endif()

set(_failed "")
if(EXISTS ${CASE_DIR}/stdout.regex)
  file(STRINGS ${CASE_DIR}/stdout.regex _patterns)
  string(REGEX REPLACE "\n$" "" _lines "${_stdout}")
  string(REPLACE ";" "\\;" _lines "${_lines}")
  string(REPLACE "\n" ";" _lines "${_lines}")
  list(LENGTH _patterns _expected_count)
  list(LENGTH _lines _count)
  set(_matched OFF)
  if(_expected_count EQUAL _count)
    set(_matched ON)
    foreach(_pattern _line IN ZIP_LISTS _patterns _lines)
      if(NOT _line MATCHES "^${_pattern}$")
        set(_matched OFF)
      endif()
    endforeach()
  endif()
  if(NOT _matched OR NOT _stdout MATCHES "\n$")
    string(APPEND _failed "stdout does not match stdout.regex.\n--- actual\n${_stdout}--- end\n")
  endif()
endif()
foreach(_stream ${_streams})
  file(READ ${CASE_DIR}/${_stream} _expected)
  if(_windows_dir)
    string(REPLACE "${_windows_dir}/" "${_windows_dir}\\" _expected "${_expected}")
  endif()
  if(NOT _expected STREQUAL _${_stream})
    string(APPEND _failed "${_stream} differs.\n--- expected\n${_expected}--- actual\n"
                          "${_${_stream}}--- end\n")
  endif()
endforeach()
file(READ ${CASE_DIR}/status _expected_status)
string(STRIP "${_expected_status}" _expected_status)
if(NOT _status STREQUAL _expected_status)
  string(APPEND _failed "exit status ${_status}, expected ${_expected_status}\n")
endif()
if(_failed)
  message(FATAL_ERROR "velline ${_args}\n${_failed}")
endif()
