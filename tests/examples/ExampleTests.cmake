# The tests of the examples, included by examples/CMakeLists.txt: the README
# shows first_client.cpp whole, and every first client prints exactly the
# output that the README shows for it. Run inside the library's tree and by
# scripts/consumer-test against the installed package (the Python example
# there with VELLINE_EXAMPLES_PYTHON, the interpreter of a venv that has the
# package).
include(${CMAKE_CURRENT_LIST_DIR}/../c/ReadmeExample.cmake)
get_filename_component(_velline_readme ${CMAKE_CURRENT_LIST_DIR}/../../README.md ABSOLUTE)
velline_readme_example(${_velline_readme} "## A first client" cpp
                       ${CMAKE_CURRENT_BINARY_DIR}/readme_first_client.cpp
                       ${CMAKE_CURRENT_BINARY_DIR}/first_client.txt)
set(_velline_run ${CMAKE_CURRENT_LIST_DIR}/../c/RunReadmeExample.cmake)
set(_velline_market_data ${CMAKE_CURRENT_SOURCE_DIR}/marketdata)

enable_testing()
add_test(NAME Examples.ReadmeShowsTheFirstClient
         COMMAND ${CMAKE_COMMAND} -E compare_files ${CMAKE_CURRENT_SOURCE_DIR}/first_client.cpp
                 ${CMAKE_CURRENT_BINARY_DIR}/readme_first_client.cpp)
foreach(program first_client first_client_classic first_client_c first_client_over_c)
  add_test(NAME Examples.${program}
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
                   -DARGUMENT=${_velline_market_data}
                   -DEXPECTED=${CMAKE_CURRENT_BINARY_DIR}/first_client.txt
                   "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${_velline_run})
endforeach()

# Inside the tree, the package's sources over the library being built; a
# sanitized library loads into no interpreter.
if(TARGET vellineutils AND NOT VELLINE_EXAMPLES_PYTHON AND NOT CMAKE_CROSSCOMPILING
   AND NOT VELLINEUTILS_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    set(VELLINE_EXAMPLES_PYTHON ${Python3_EXECUTABLE})
    get_filename_component(_velline_python ${CMAKE_CURRENT_LIST_DIR}/../../python ABSOLUTE)
    set(_velline_python_environment PYTHONPATH=${_velline_python}
        VELLINEUTILS_LIBRARY=$<TARGET_FILE:vellineutils>)
  endif()
endif()
if(VELLINE_EXAMPLES_PYTHON)
  add_test(NAME Examples.first_client_py
           COMMAND ${CMAKE_COMMAND} -DPROGRAM=${CMAKE_CURRENT_SOURCE_DIR}/first_client.py
                   -DARGUMENT=${_velline_market_data}
                   -DEXPECTED=${CMAKE_CURRENT_BINARY_DIR}/first_client.txt
                   -DEMULATOR=${VELLINE_EXAMPLES_PYTHON} -P ${_velline_run})
  set_tests_properties(Examples.first_client_py PROPERTIES
                       ENVIRONMENT "${_velline_python_environment}")
endif()
