// Internal: the number conversions of the validators.
#ifndef VELLINEUTILS_VALIDATION_NUMBER_TEXT_H_
#define VELLINEUTILS_VALIDATION_NUMBER_TEXT_H_

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <boost/lexical_cast.hpp>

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

// The absolute value of the 64-bit integer that `strValue` begins with:
// leading white space, an optional sign, then digits up to the first
// non-digit. The narrow form throws std::invalid_argument when there is no
// digit to read and std::out_of_range beyond 64 bits; the wide form yields 0
// for no digits. Callers pass only short texts that a number check accepted,
// so neither error can occur through them.
std::int64_t GetMagnitude(const std::string& strValue);
std::int64_t GetMagnitude(const std::wstring& strValue);

// The 32-bit integer that the whole of `svText` writes: an optional sign and
// decimal digits. Throws boost::bad_lexical_cast for any other text; callers
// pass only texts that a norv check accepted and that are short enough.
template <typename Char>
std::int32_t ToInt32(std::basic_string_view<Char> svText) {
  return boost::lexical_cast<std::int32_t>(svText.data(), svText.size());
}

#endif  // VELLINEUTILS_VALIDATION_NUMBER_TEXT_H_
