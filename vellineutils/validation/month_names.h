// Internal: the month abbreviations of date texts, JAN (month 1) to DEC.
#ifndef VELLINEUTILS_VALIDATION_MONTH_NAMES_H_
#define VELLINEUTILS_VALIDATION_MONTH_NAMES_H_

#include <string>

extern const std::string s_astrMonthNames[12];
extern const std::wstring s_awstrMonthNames[12];

#endif  // VELLINEUTILS_VALIDATION_MONTH_NAMES_H_
