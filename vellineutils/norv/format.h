// Internal printf-style formatting with the same result on every platform.
//
// Understood conversions: "%s" (zero-terminated narrow string, a null pointer
// prints "(null)"), "%S" (zero-terminated wide string, printed as UTF-8),
// "%d" and "%i" (int), "%u" (unsigned), "%c" (a character passed as int),
// "%I64d" and "%I64u" (64-bit), "%Iu" and "%Id" (pointer width) and "%%".
// Anything else after a '%' is copied as it stands and consumes no argument.
// The output grows as needed: nothing is truncated.
#ifndef VELLINEUTILS_NORV_FORMAT_H_
#define VELLINEUTILS_NORV_FORMAT_H_

#include <cstdarg>
#include <string>

namespace norv {

// Replaces the contents of `strOut` with the formatted text.
void FormatString(std::string& strOut, const char* szFormat, ...);

// Appends the formatted text to `strOut`.
void AppendFormatV(std::string& strOut, const char* szFormat, va_list args);

// Appends the UTF-8 form of a zero-terminated wide string. A surrogate pair
// is joined into its character at either width of wchar_t (a 32-bit wchar_t
// holds such pairs when it carries UTF-16 units one to one), and anything
// that is no code point, an unpaired surrogate included, becomes U+FFFD.
void AppendWideAsUtf8(std::string& strOut, const wchar_t* wszText);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_FORMAT_H_
