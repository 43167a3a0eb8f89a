// Internal text tests and stripping used by the dictionary, the partial list,
// the validators and the feed parser.
//
// The number tests are strict: every text they accept has the exact shape
// described, so the conversions that follow them never fail.
#ifndef VELLINEUTILS_NORV_TEXT_H_
#define VELLINEUTILS_NORV_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace norv {

// True exactly for the ten decimal digits '0' to '9'.
inline bool IsDigit(const char& ch) { return ch >= '0' && ch <= '9'; }

// True for an optional '+' or '-' followed by one or more decimal digits,
// and nothing else.
bool IsInteger(const char* pchText, std::uint32_t nCount);
bool IsInteger(const wchar_t* pchText, std::uint32_t nCount);

// True for optional leading white space (space, tab, LF, VT, FF, CR), an
// optional sign, one or more digits, and optionally a '.' followed by one or
// more digits.
bool IsValidSignedNumber(const char* pchText, std::uint32_t nCount);
bool IsValidSignedNumber(const wchar_t* pchText, std::uint32_t nCount);

// With the flags false, false, true (the only ones the library passes): true
// for a price text, that is an optionally signed whole number, optionally
// followed by one space and digits '/' digits, or a bare fraction of digits
// '/' digits. Other flag combinations are treated the same.
bool IsStringNumeric(const std::string& strText, bool bFlag1, bool bFlag2, bool bFlag3);
bool IsStringNumeric(const std::wstring& strText, bool bFlag1, bool bFlag2, bool bFlag3);

struct String {
  enum EStrip { eStripLeading = 1, eStripTrailing = 2, eStripBoth = 3 };
};

// Removes `ch` from the start (selector bit 1) and/or the end (bit 2) of
// `strText`, in place. A text made only of `ch` becomes empty.
void StringStrip(std::string& strText, String::EStrip eStrip, char ch);
// The same on a view: the part of `svText` that is left.
std::string_view StringStrip(std::string_view svText, String::EStrip eStrip, char ch);

}  // namespace norv

#endif  // VELLINEUTILS_NORV_TEXT_H_
