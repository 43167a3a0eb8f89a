// Internal: the number conversions of the validators.
#ifndef VELLINEUTILS_VALIDATION_NUMBER_TEXT_H_
#define VELLINEUTILS_VALIDATION_NUMBER_TEXT_H_

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <typeinfo>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include "vellineutils/norv/text.h"

// norv::IsInteger and norv::IsValidSignedNumber on a view. Their counts are
// 32 bits wide: a longer text would be judged by a cut-off prefix, so it is
// rejected instead.
template <typename Char>
bool IsIntegerText(std::basic_string_view<Char> svText) {
  return svText.size() <= std::numeric_limits<std::uint32_t>::max() &&
         norv::IsInteger(svText.data(), static_cast<std::uint32_t>(svText.size()));
}

template <typename Char>
bool IsSignedNumberText(std::basic_string_view<Char> svText) {
  return svText.size() <= std::numeric_limits<std::uint32_t>::max() &&
         norv::IsValidSignedNumber(svText.data(), static_cast<std::uint32_t>(svText.size()));
}

// True when the whole of `svText` is an optional sign and at most 18
// decimal digits whose magnitude is at most `nMax`. Such a text passes every
// check of an integer or a whole price within that magnitude, so the common
// value is accepted in one pass; any other text takes the full checks.
template <typename Char>
bool IsPlainIntegerWithin(std::basic_string_view<Char> svText, std::int64_t nMax) {
  if (!svText.empty() && (svText[0] == Char('-') || svText[0] == Char('+'))) {
    svText.remove_prefix(1);
  }
  if (svText.empty() || svText.size() > 18) return false;
  std::int64_t nMagnitude = 0;
  for (const Char ch : svText) {
    if (ch < Char('0') || ch > Char('9')) return false;
    nMagnitude = nMagnitude * 10 + static_cast<std::int64_t>(ch - Char('0'));
  }
  return nMagnitude <= nMax;
}

// The absolute value of the 64-bit integer that `strValue` begins with:
// leading white space, an optional sign, then digits up to the first
// non-digit. The narrow form throws std::invalid_argument when there is no
// digit to read and std::out_of_range for a magnitude beyond 2^63 - 1; the
// wide form yields 0 for no digits. Callers pass only short texts that a number check accepted,
// so neither error can occur through them.
std::int64_t GetMagnitude(const std::string& strValue);
std::int64_t GetMagnitude(const std::wstring& strValue);

// The 32-bit integer that the whole of `svText` writes: an optional sign and
// decimal digits '0' to '9'. Throws boost::bad_lexical_cast for any other
// text, also one that the global locale would read as grouped digits, and
// for a value beyond 32 bits; callers pass only texts that a norv check
// accepted and that are short enough.
template <typename Char>
[[noreturn]] void ThrowNoInt32() {
  throw boost::bad_lexical_cast(typeid(std::basic_string_view<Char>), typeid(std::int32_t));
}

template <typename Char>
std::int32_t ToInt32(std::basic_string_view<Char> svText) {
  const bool bNegative = !svText.empty() && svText[0] == Char('-');
  if (!svText.empty() && (bNegative || svText[0] == Char('+'))) svText.remove_prefix(1);
  if (svText.empty()) ThrowNoInt32<Char>();
  const std::uint32_t nLimit = bNegative ? 0x80000000u : 0x7FFFFFFFu;
  std::uint32_t nValue = 0;
  for (const Char ch : svText) {
    const std::uint32_t nDigit = static_cast<std::uint32_t>(ch) - static_cast<std::uint32_t>('0');
    if (nDigit > 9 || nValue > (nLimit - nDigit) / 10) ThrowNoInt32<Char>();
    nValue = nValue * 10 + nDigit;
  }
  return static_cast<std::int32_t>(bNegative ? 0u - nValue : nValue);
}

#endif  // VELLINEUTILS_VALIDATION_NUMBER_TEXT_H_
