// Internal: the month abbreviations of date texts, JAN (month 1) to DEC, and
// their lookup.
#ifndef VELLINEUTILS_VALIDATION_MONTH_NAMES_H_
#define VELLINEUTILS_VALIDATION_MONTH_NAMES_H_

#include <string>
#include <string_view>

extern const std::string s_astrMonthNames[12];
extern const std::wstring s_awstrMonthNames[12];

// The number (1 to 12) of the month whose name is exactly `svMonth`, upper
// and lower case distinct; -1 for any other text.
int LookupMonth(std::string_view svMonth);
int LookupMonth(std::wstring_view svMonth);

#endif  // VELLINEUTILS_VALIDATION_MONTH_NAMES_H_
