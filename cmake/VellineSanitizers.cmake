# VELLINEUTILS_SANITIZE builds everything with ASan and UBSan; any finding aborts.
if(VELLINEUTILS_SANITIZE)
  set(_velline_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_velline_san})
  add_link_options(${_velline_san})
endif()
