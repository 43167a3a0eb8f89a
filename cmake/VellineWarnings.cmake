# Warnings are errors for every target of this project.
if(MSVC)
  add_compile_options(/W4 /WX /permissive- /EHsc)
else()
  add_compile_options(-Wall -Wextra -Werror)
endif()
