// The C interface: the page row sanitizer.
#include <cstring>
#include <string>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/page/sanitize_quarn_row.h"

extern "C" {

vu_status vu_sanitize_quarn_row(char* pRow, size_t nLength, const char* pPage, size_t nPageLength,
                                int* pChanged, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strRow;
    std::string strPage;
    // The checks run before the sanitizer, which then works on copies of both texts, so a refused
    // argument leaves the caller's row untouched.
    if (!vu::Require(pChanged, pError, "result pointer is null") ||
        !vu::ToString(pRow, nLength, strRow, pError) ||
        !vu::ToString(pPage, nPageLength, strPage, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    const bool bChanged = CSanitizeQuarnRow()(strRow, strPage);
    // The result goes back over the caller's own bytes, nLength of them with no terminator added;
    // an unchanged row is not written at all.
    if (bChanged) std::memcpy(pRow, strRow.data(), nLength);
    *pChanged = vu::ToInt(bChanged);
    return vu::Succeed(pError);
  });
}

}  // extern "C"
