# cmake -DPROGRAM=... -DARGUMENT=... -DEXPECTED=... [-DEMULATOR=...] -P
# RunReadmeExample.cmake: runs a page's example (under EMULATOR when
# cross-built, or by the runtime that runs it, such as mono) and fails unless it exits with 0 and prints exactly the text
# in EXPECTED (line ends compared without CR).
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENT}
                RESULT_VARIABLE result OUTPUT_VARIABLE output)
file(READ "${EXPECTED}" expected)
string(REPLACE "\r" "" output "${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the example exited with ${result}; it printed:\n${output}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the example printed:\n${output}\nThe page shows:\n${expected}")
endif()
