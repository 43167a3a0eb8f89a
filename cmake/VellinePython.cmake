# The Python package's wheel, vellineutils-<version>-py3-none-<platform>.whl
# in <build>/python: the package with the shared library beside it, made on
# every unsanitized build of the library for the platform it runs on. With
# the tests, ctest installs the wheel into a scratch venv (no index) and runs
# the package's tests against it, and installs the package's source the same
# way to see that this leaves the tree unchanged.
# A Windows build (MinGW-w64, also cross-built) makes the wheel for 64-bit
# Windows Python, with the MinGW runtime DLLs beside the library; its tests
# are not run here. A sanitized library loads only into programs built with
# the sanitizer's runtime, which the Python interpreter is not.
if(APPLE OR VELLINEUTILS_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=(address|thread|memory)"
   OR (CMAKE_CROSSCOMPILING AND NOT WIN32) OR (WIN32 AND NOT CMAKE_SIZEOF_VOID_P EQUAL 8))
  return()
endif()
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
  return()
endif()

set(_velline_wheel_libraries $<TARGET_FILE:vellineutils>=$<TARGET_SONAME_FILE_NAME:vellineutils>)
if(WIN32)
  set(_velline_wheel_platform win_amd64)
  set(_velline_wheel_libraries $<TARGET_FILE:vellineutils> ${_velline_runtime_dlls})
else()
  execute_process(COMMAND ${Python3_EXECUTABLE} -c
                          "import sysconfig; print(sysconfig.get_platform().replace('-', '_').replace('.', '_'))"
                  OUTPUT_VARIABLE _velline_wheel_platform OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(VELLINE_PYTHON_WHEEL
    ${PROJECT_BINARY_DIR}/python/vellineutils-${PROJECT_VERSION}-py3-none-${_velline_wheel_platform}.whl)
file(GLOB _velline_python_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/python/vellineutils/*.py ${PROJECT_SOURCE_DIR}/python/vellineutils/py.typed)
add_custom_command(
  OUTPUT ${VELLINE_PYTHON_WHEEL}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/python_wheel.py
          --out ${PROJECT_BINARY_DIR}/python --platform ${_velline_wheel_platform}
          ${_velline_wheel_libraries}
  DEPENDS vellineutils ${_velline_python_sources} ${PROJECT_SOURCE_DIR}/cmake/python_wheel.py
          ${PROJECT_SOURCE_DIR}/python/pyproject.toml ${PROJECT_SOURCE_DIR}/python/README.md
  COMMENT "Python wheel ${VELLINE_PYTHON_WHEEL}"
  VERBATIM)
add_custom_target(python_wheel ALL DEPENDS ${VELLINE_PYTHON_WHEEL})

if(VELLINEUTILS_BUILD_TESTS AND NOT WIN32)
  add_test(NAME Python.Wheel
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/python/wheel_test ${VELLINE_PYTHON_WHEEL})
  add_test(NAME Python.SourceInstall
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/python/source_install_test
                   $<TARGET_FILE:vellineutils>)
  set_tests_properties(Python.Wheel PROPERTIES COST 500)
endif()
