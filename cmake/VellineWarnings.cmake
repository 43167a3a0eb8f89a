# Warnings are errors for every target of this project.
if(MSVC)
  # C4251: exported classes hold standard library members; client and library
  # are built with the same compiler and runtime, as the interface requires.
  add_compile_options(/W4 /WX /permissive- /EHsc /wd4251)
else()
  add_compile_options(-Wall -Wextra -Werror)
endif()
