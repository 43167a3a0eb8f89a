// Checking a value typed by a user against the type of its field.
//
// Every check exists as a narrow and a wide twin that give the same results,
// the same codes and the same messages (wide text printed as UTF-8). None of
// them trims the text. The text " " (one space) is valid for every type and
// is accepted without a message. Each rejection is explained by one error
// line in the log, unless the process-wide throttle withholds it: it lets
// messages through in bursts of 10, then logs one warning and stays silent
// for a minute. Results and codes never depend on the throttle. The
// explaining IsValidValue gives the same lines to its caller instead, whole.
//
// Error codes:
//   0    no error (written only by IsValidValue)
//   401  invalid time or time with seconds
//   402  invalid date
//   403  integer too long, or integer or whole-number price too large
//   408  any other fault of an integer or a price; invalid enumeration
//
// No check raises an error, whatever the text. Valid values are accepted
// without allocating memory.
//
// Threads: every check may run on any number of threads at once. The throttle
// is one for the whole process and keeps its rule across all threads; a valid
// value takes no lock, and a withheld message only reads the throttle.
#ifndef VELLINEUTILS_VALIDATION_VALIDATION_H_
#define VELLINEUTILS_VALIDATION_VALIDATION_H_

#include <string>
#include <vector>

#include "vellineutils/dictionary/appendix_a_item.h"
#include "vellineutils/export.h"

// Checks `strValue` by the numeric value of `eType`. Sets `nErrorCode` to 0
// first. The empty text is valid for every type. Integers (1) and prices (2)
// keep the code their check wrote; a false date (3) gives 402, a false time
// (4) or time with seconds (5) 401, a false enumeration (6) 408.
// Alphanumeric (0), undefined (7) and any other value accept every text.
VELLINEUTILS_API bool IsValidValue(const std::string& strValue, EAppendix_AType eType,
                                   int& nErrorCode);
VELLINEUTILS_API bool IsValidValue(const std::wstring& strValue, EAppendix_AType eType,
                                   int& nErrorCode);

// As IsValidValue, with the explanation given to the caller instead of the
// log: `vecExplanation` is emptied, then receives each line that the check
// would log for `strValue`, word for word and in order (a faulty "hh:mm" of
// a time with seconds gives the time check's line, then its own; a month in
// another case the debug notice). Nothing is logged and the throttle is not
// asked, so every rejection is explained, on any thread, and the throttled
// log of the other checks is as it would be without the call. Wide text
// appears in the lines as UTF-8, as the log prints it. A valid value leaves
// the lines empty and allocates nothing.
VELLINEUTILS_API bool IsValidValue(const std::string& strValue, EAppendix_AType eType,
                                   int& nErrorCode, std::vector<std::string>& vecExplanation);
VELLINEUTILS_API bool IsValidValue(const std::wstring& strValue, EAppendix_AType eType,
                                   int& nErrorCode, std::vector<std::string>& vecExplanation);

// An optionally signed whole number of at most 12 characters whose
// magnitude is at most 34359738368 (2^35). Leading white space is allowed.
// On false `nErrorCode` is 403 (too long, too large) or 408 (not a number,
// decimal point); on true it is left as it was.
VELLINEUTILS_API bool IsValidInteger(const std::string& strValue, int& nErrorCode);
VELLINEUTILS_API bool IsValidInteger(const std::wstring& strValue, int& nErrorCode);

// An optionally signed whole number of any length.
VELLINEUTILS_API bool IsValidEnumerated(const std::string& strValue);
VELLINEUTILS_API bool IsValidEnumerated(const std::wstring& strValue);

// At most 11 characters: a whole number of magnitude at most 8589934592
// (2^33), or a whole number, one space and a proper fraction whose
// denominator is 2, 4, 8, ... or 256, as in "102 3/4". On false
// `nErrorCode` is 403 (whole number too large) or 408 (every other fault);
// on true it is left as it was.
VELLINEUTILS_API bool IsValidPrice(const std::string& strValue, int& nErrorCode);
VELLINEUTILS_API bool IsValidPrice(const std::wstring& strValue, int& nErrorCode);

// "dd MMM yyyy": a day, an upper-case month abbreviation JAN to DEC and a
// year of at least 1, each separator a space or a tab, naming a day of the
// calendar. A month in another case is rejected with a debug notice only.
VELLINEUTILS_API bool IsValidDate(const std::string& strValue);
VELLINEUTILS_API bool IsValidDate(const std::wstring& strValue);

// "hh:mm" with the hour at most 23 and the minute at most 59.
VELLINEUTILS_API bool IsValidTime(const std::string& strValue);
VELLINEUTILS_API bool IsValidTime(const std::wstring& strValue);

// "hh:mm:ss": a valid "hh:mm" and the second at most 59. A faulty "hh:mm"
// logs the time check's message and then one of its own.
VELLINEUTILS_API bool IsValidTimeWithSeconds(const std::string& strValue);
VELLINEUTILS_API bool IsValidTimeWithSeconds(const std::wstring& strValue);

#endif  // VELLINEUTILS_VALIDATION_VALIDATION_H_
