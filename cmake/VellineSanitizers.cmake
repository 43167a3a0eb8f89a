# VELLINEUTILS_SANITIZE builds everything with ASan and UBSan; any finding aborts.
# VELLINEUTILS_SANITIZE_FLAGS holds the flags, empty when the option is off.
set(VELLINEUTILS_SANITIZE_FLAGS "")
if(VELLINEUTILS_SANITIZE)
  set(VELLINEUTILS_SANITIZE_FLAGS
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${VELLINEUTILS_SANITIZE_FLAGS})
  add_link_options(${VELLINEUTILS_SANITIZE_FLAGS})
endif()
