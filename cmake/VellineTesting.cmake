# velline_add_test(NAME SOURCES... [LIBS libs...])
# Builds one GoogleTest executable against the library's internal static form
# and registers every TEST as its own ctest process, so that process-wide
# state (directory, holders, throttle, notice flags) starts fresh in each.
function(velline_add_test name)
  if(NOT VELLINEUTILS_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE vellineutils_internal velline_testing
                        GTest::gmock GTest::gtest_main ${ARG_LIBS})
  if(MINGW)
    # The C++ runtime linked in, so that a test's own operator new sees every
    # allocation (the runtime DLL would keep its own), as on Linux.
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
