# What this build's compiler and flags allow, for builds that instrument the
# code (sanitizers, fuzzer coverage, profiling) through CMAKE_CXX_FLAGS or
# VELLINEUTILS_SANITIZE. Each check builds a small program with the build's
# flags; its result is cached per compiler and flags, so changing the flags
# of a build tree checks again.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# _velline_check_links(NAME VAR SOURCE COMPILE_FLAGS [LINK_OPTIONS...]): sets
# VAR to whether SOURCE compiles and links with the build's flags and the
# sanitizer flags, plus COMPILE_FLAGS and LINK_OPTIONS.
function(_velline_check_links name out source compile_flags)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  string(MD5 _key "${CMAKE_CXX_COMPILER};${CMAKE_CXX_FLAGS};${CMAKE_CXX_FLAGS_${_config}};\
${CMAKE_EXE_LINKER_FLAGS};${CMAKE_EXE_LINKER_FLAGS_${_config}};${compile_flags};${ARGN};\
${VELLINEUTILS_SANITIZE_FLAGS}")
  set(_result VELLINEUTILS_${name}_${_key})

  cmake_push_check_state(RESET)
  set(CMAKE_TRY_COMPILE_CONFIGURATION ${CMAKE_BUILD_TYPE})
  set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
  list(JOIN VELLINEUTILS_SANITIZE_FLAGS " " _sanitize)
  set(CMAKE_REQUIRED_FLAGS "${compile_flags} ${_sanitize}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${ARGN} ${VELLINEUTILS_SANITIZE_FLAGS})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${source}" ${_result})
  cmake_pop_check_state()
  set(${out} ${${_result}} PARENT_SCOPE)
endfunction()

# velline_no_undefined_link_options(VAR): sets VAR to -Wl,--no-undefined when
# a shared library built with this build's compiler and flags links with it,
# and to nothing otherwise.
#
# The option turns every reference that the shared library leaves unresolved
# into a link error. Instrumented builds with clang (sanitizers, fuzzer
# coverage) leave references to a runtime that only the executable brings,
# so they go without it; ordinary builds keep it.
function(velline_no_undefined_link_options out)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _config)
  separate_arguments(_shared_flags NATIVE_COMMAND
                     "${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_SHARED_LINKER_FLAGS_${_config}}")
  # Loads, stores and arithmetic, so that every kind of instrumentation
  # leaves a reference to its runtime. -fPIC as for the library.
  _velline_check_links(LINKS_NO_UNDEFINED _links [[
    int g_nTotal = 0;
    int Add(const int* pValue, int nFactor) { g_nTotal += *pValue * nFactor; return g_nTotal; }
    int main() { int nValue = 2; return Add(&nValue, 3) == 6 ? 0 : 1; }
  ]] -fPIC -shared -Wl,--no-undefined ${_shared_flags})
  if(_links)
    set(${out} -Wl,--no-undefined PARENT_SCOPE)
  else()
    message(STATUS "Shared library linked without -Wl,--no-undefined: the build's "
                   "instrumentation leaves references to a runtime of the executable")
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# velline_replaceable_allocation(VAR): sets VAR to whether a program of this
# build may replace the global allocation functions. Runtimes linked whole
# into the program (clang's ThreadSanitizer) define them themselves.
function(velline_replaceable_allocation out)
  _velline_check_links(REPLACEABLE_ALLOCATION _replaceable [[
    #include <cstdlib>
    #include <new>
    void* operator new(std::size_t nSize) { return std::malloc(nSize ? nSize : 1); }
    void operator delete(void* p) noexcept { std::free(p); }
    void operator delete(void* p, std::size_t) noexcept { std::free(p); }
    int main() { int* pValue = new int(0); const int nValue = *pValue; delete pValue; return nValue; }
  ]] "")
  set(${out} ${_replaceable} PARENT_SCOPE)
endfunction()

# velline_link_with_library_flags(TARGET): links a C program of the project
# with the C++ compiler and the flags the library was built with
# (CMAKE_CXX_FLAGS), so that instrumentation given only there (sanitizers,
# coverage, as a packager may set CXXFLAGS alone) brings its runtime to the C
# program as it does to the C++ ones.
function(velline_link_with_library_flags target)
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()
