// The page row sanitizer: makes a row of a 64x14 page fit the page character
// set before it is published.
//
// Legal bytes are 0x20 to 0x60 and '~'. Lower-case letters become upper-case;
// every other byte (controls, '{', '|', '}', DEL, bytes with the high bit set)
// becomes '?'. The first time in the process that a row needs each kind of
// change, one warning naming the page is logged; later changes are silent.
//
// Threads: any number of threads may sanitize at once; each warning is still
// logged once per process.
#ifndef VELLINEUTILS_PAGE_SANITIZE_QUARN_ROW_H_
#define VELLINEUTILS_PAGE_SANITIZE_QUARN_ROW_H_

#include <string>

#include "vellineutils/export.h"

class VELLINEUTILS_API CSanitizeQuarnRow {
 public:
  // Sanitizes `strRow` in place, in one pass and without allocating; its
  // length never changes. True when at least one byte was changed, false for
  // a row that was already legal (the empty row included). `strPage` only
  // names the page in the warnings.
  bool operator()(std::string& strRow, const std::string& strPage) const;

 private:
  // The mask character: the only byte above 0x60 that a row keeps.
  static constexpr char c_chMask = '~';
};

#endif  // VELLINEUTILS_PAGE_SANITIZE_QUARN_ROW_H_
