// Internal: the page row sanitizer without its warnings, for judging what it
// would change without using up the warnings that sanitizing gives once per
// process.
#ifndef VELLINEUTILS_PAGE_QUIET_SANITIZER_H_
#define VELLINEUTILS_PAGE_QUIET_SANITIZER_H_

#include <string>

// Changes `strRow` exactly as CSanitizeQuarnRow does and returns the same
// result; logs nothing. Any number of threads may call it at once.
bool SanitizeQuarnRowQuietly(std::string& strRow);

#endif  // VELLINEUTILS_PAGE_QUIET_SANITIZER_H_
