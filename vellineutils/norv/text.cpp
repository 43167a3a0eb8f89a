/*
 * Tests whether narrow or wide text has the shape of an integer, a signed decimal or a fraction,
 * and strips a repeated character from the ends of a string. The tests move one index from left to
 * right through shared helpers and accept only if it stops exactly at the end. No value is
 * computed, so a long run of digits cannot overflow.
 */
#include "vellineutils/norv/text.h"

namespace norv {
namespace {

template <typename Char>
bool IsDecimal(Char ch) {
  return ch >= Char('0') && ch <= Char('9');
}

// Besides the blank this accepts codes 9 to 13, tab to carriage return, whatever the locale.
template <typename Char>
bool IsSpaceChar(Char ch) {
  return ch == Char(' ') || (ch >= Char('\t') && ch <= Char('\r'));
}

// Advances `i` over digits; returns how many there were.
template <typename Char>
std::uint32_t SkipDigits(const Char* pch, std::uint32_t nCount, std::uint32_t& i) {
  const std::uint32_t nStart = i;
  while (i < nCount && IsDecimal(pch[i])) ++i;
  return i - nStart;
}

// Skips one sign at most, so "+-5" fails later, where a digit is expected.
template <typename Char>
void SkipSign(const Char* pch, std::uint32_t nCount, std::uint32_t& i) {
  if (i < nCount && (pch[i] == Char('+') || pch[i] == Char('-'))) ++i;
}

template <typename Char>
bool IsIntegerT(const Char* pch, std::uint32_t nCount) {
  if (pch == nullptr) return false;
  std::uint32_t i = 0;
  SkipSign(pch, nCount, i);
  return SkipDigits(pch, nCount, i) > 0 && i == nCount;
}

// Leading white space is allowed, trailing is not. A point needs digits on both sides: " -3.25"
// passes, "1." and ".5" fail.
template <typename Char>
bool IsValidSignedNumberT(const Char* pch, std::uint32_t nCount) {
  if (pch == nullptr) return false;
  std::uint32_t i = 0;
  while (i < nCount && IsSpaceChar(pch[i])) ++i;
  SkipSign(pch, nCount, i);
  if (SkipDigits(pch, nCount, i) == 0) return false;
  if (i < nCount && pch[i] == Char('.')) {
    ++i;
    if (SkipDigits(pch, nCount, i) == 0) return false;
  }
  return i == nCount;
}

// digits '/' digits, from `i` to the end.
template <typename Char>
bool IsFractionAt(const Char* pch, std::uint32_t nCount, std::uint32_t i) {
  // `i` is this function's own copy, so a failed attempt leaves the caller's index alone. Only the
  // shape counts: "1/0" passes.
  if (SkipDigits(pch, nCount, i) == 0 || i >= nCount || pch[i] != Char('/')) return false;
  ++i;
  return SkipDigits(pch, nCount, i) > 0 && i == nCount;
}

// Accepts "3/4", "-12" and "-1 3/4", but not "-3/4": a sign may stand only before a whole number.
template <typename Char>
bool IsStringNumericT(const std::basic_string<Char>& strText) {
  const Char* pch = strText.data();
  const std::uint32_t nCount = static_cast<std::uint32_t>(strText.size());
  if (IsFractionAt(pch, nCount, 0)) return true;
  std::uint32_t i = 0;
  SkipSign(pch, nCount, i);
  if (SkipDigits(pch, nCount, i) == 0) return false;
  if (i == nCount) return true;
  // `i` is below nCount here. In "1 3/4" it is 1, and the fraction must start right after that
  // single blank.
  return pch[i] == Char(' ') && IsFractionAt(pch, nCount, i + 1);
}

}  // namespace

bool IsInteger(const char* pchText, std::uint32_t nCount) { return IsIntegerT(pchText, nCount); }
bool IsInteger(const wchar_t* pchText, std::uint32_t nCount) { return IsIntegerT(pchText, nCount); }

bool IsValidSignedNumber(const char* pchText, std::uint32_t nCount) {
  return IsValidSignedNumberT(pchText, nCount);
}
bool IsValidSignedNumber(const wchar_t* pchText, std::uint32_t nCount) {
  return IsValidSignedNumberT(pchText, nCount);
}

bool IsStringNumeric(const std::string& strText, bool, bool, bool) {
  return IsStringNumericT(strText);
}
bool IsStringNumeric(const std::wstring& strText, bool, bool, bool) {
  return IsStringNumericT(strText);
}

void StringStrip(std::string& strText, String::EStrip eStrip, char ch) {
  // The view points into strText, so the tail is cut first; cutting the front would shift the
  // characters and spoil the offsets. Stripping blanks from both ends of "  ab " erases from 4,
  // then the first 2.
  const std::string_view svKept = StringStrip(std::string_view(strText), eStrip, ch);
  strText.erase(static_cast<std::size_t>(svKept.data() + svKept.size() - strText.data()));
  strText.erase(0, static_cast<std::size_t>(svKept.data() - strText.data()));
}

// Returns a part of the caller's characters without copying, so the result is valid only as long
// as they are. Text made up entirely of `ch` ends up empty.
std::string_view StringStrip(std::string_view svText, String::EStrip eStrip, char ch) {
  if (eStrip & String::eStripTrailing) {
    while (!svText.empty() && svText.back() == ch) svText.remove_suffix(1);
  }
  if (eStrip & String::eStripLeading) {
    while (!svText.empty() && svText.front() == ch) svText.remove_prefix(1);
  }
  return svText;
}

}  // namespace norv
