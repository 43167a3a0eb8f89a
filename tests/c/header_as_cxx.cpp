// The C header included by a C++ client, compiled with strict warnings: its
// declarations have C linkage there, so this links against the very symbols
// that a C client uses, and a call through them works.
#include <vellineutils/vellineutils_c.h>

#include <cstdio>

int main() {
  vu_error error;
  int valid = 0;
  int code = -1;
  if (vu_is_valid_value("12", 2, VU_TYPE_INTEGER, &valid, &code, &error) != VU_OK || !valid ||
      code != 0) {
    std::fprintf(stderr, "vu_is_valid_value failed from C++\n");
    return 1;
  }
  return 0;
}
