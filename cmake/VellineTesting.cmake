# velline_add_test(NAME SOURCES... [LIBS libs...])
# Builds one GoogleTest executable against the library's internal static form
# and registers every TEST as its own ctest process, so that process-wide
# state (directory, holders, throttle, notice flags) starts fresh in each.
function(velline_add_test name)
  if(NOT VELLINEUTILS_BUILD_TESTS)
    return()
  endif()
  if(NOT _velline_counts_allocations AND "${ARGN}" MATCHES "allocation_counter[.]cpp")
    # Such a test cannot be built everywhere; the helper leaves it out there.
    message(FATAL_ERROR "${name} counts allocations: add it with velline_add_allocation_test")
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

# VELLINEUTILS_REPLACEABLE_ALLOCATION: whether the programs that replace the
# global allocation functions (to count or record allocations) can be built.
if(VELLINEUTILS_BUILD_TESTS OR VELLINEUTILS_BUILD_BENCHMARKS)
  velline_replaceable_allocation(VELLINEUTILS_REPLACEABLE_ALLOCATION)
  if(NOT VELLINEUTILS_REPLACEABLE_ALLOCATION)
    message(STATUS "Tests and benchmarks that replace the global allocation functions "
                   "left out: the build's runtime defines them itself")
  endif()
endif()

# velline_add_allocation_test(NAME SOURCES...): velline_add_test for a test
# that counts allocations (vellineutils/testing/allocation_counter.h), so an
# executable of its own; left out where allocation cannot be replaced.
function(velline_add_allocation_test name)
  if(VELLINEUTILS_REPLACEABLE_ALLOCATION)
    set(_velline_counts_allocations ON)
    velline_add_test(${name} ${ARGN}
                     ${PROJECT_SOURCE_DIR}/vellineutils/testing/allocation_counter.cpp)
  endif()
endfunction()
