# velline_no_undefined_link_options(VAR): sets VAR to -Wl,--no-undefined when
# a shared library built with this build's compiler and flags links with it,
# and to nothing otherwise.
#
# The option turns every reference that the shared library leaves unresolved
# into a link error. Instrumented builds (clang's sanitizers, fuzzer coverage
# or profiling, through CMAKE_CXX_FLAGS or VELLINEUTILS_SANITIZE) leave
# references to a runtime that only the executable brings, so they go
# without it. A small shared library built with the same flags decides; its
# result is cached per compiler and flags, so changing the flags of a build
# tree checks again.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

function(velline_no_undefined_link_options out)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  set(_link_flags "${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS_${_config}}")
  string(MD5 _key "${CMAKE_CXX_COMPILER};${CMAKE_CXX_FLAGS};${CMAKE_CXX_FLAGS_${_config}};\
${_link_flags};${VELLINEUTILS_SANITIZE_FLAGS}")
  set(_result VELLINEUTILS_LINKS_NO_UNDEFINED_${_key})

  cmake_push_check_state(RESET)
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
  # -fPIC as for the library (position-independent executables would take -fPIE).
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  list(JOIN VELLINEUTILS_SANITIZE_FLAGS " " _sanitize)
  set(CMAKE_REQUIRED_FLAGS "-fPIC ${_sanitize}")
  separate_arguments(_link_options NATIVE_COMMAND "${_link_flags}")
  set(CMAKE_REQUIRED_LINK_OPTIONS
      -shared -Wl,--no-undefined ${VELLINEUTILS_SANITIZE_FLAGS} ${_link_options})
  set(CMAKE_REQUIRED_QUIET ON)
  # Loads, stores and arithmetic, so that every kind of instrumentation
  # leaves a reference to its runtime.
  check_cxx_source_compiles([[
    int g_nTotal = 0;
    int Add(const int* pValue, int nFactor) { g_nTotal += *pValue * nFactor; return g_nTotal; }
    int main() { int nValue = 2; return Add(&nValue, 3) == 6 ? 0 : 1; }
  ]] ${_result})
  cmake_pop_check_state()

  if(${_result})
    set(${out} -Wl,--no-undefined PARENT_SCOPE)
  else()
    message(STATUS "Shared library linked without -Wl,--no-undefined: the build's "
                   "instrumentation leaves references to a runtime of the executable")
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
