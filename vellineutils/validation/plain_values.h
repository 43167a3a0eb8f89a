// Internal: the common forms of valid values, told in one pass over a view
// without a copy, so that the usual value skips the full checks. Each answer
// of true is one that IsValidValue gives too, without a message; false only
// means that the full checks must judge the value.
#ifndef VELLINEUTILS_VALIDATION_PLAIN_VALUES_H_
#define VELLINEUTILS_VALIDATION_PLAIN_VALUES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vellineutils/dictionary/appendix_a_item.h"
#include "vellineutils/norv/date.h"
#include "vellineutils/validation/month_names.h"
#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/validation_message.h"

// The limits of integer and price values.
const std::size_t c_nMaxIntegerLength = 12;
const std::int64_t c_nMaxIntegerMagnitude = 34359738368;  // 2^35
const std::size_t c_nMaxPriceLength = 11;
const std::int64_t c_nMaxPriceMagnitude = 8589934592;  // 2^33

namespace plain_values_detail {

// The number that the digits '0' to '9' at `nPosition` write, or -1 when
// one of the `nCount` characters is not such a digit.
template <typename Char>
int DigitsAt(std::basic_string_view<Char> svValue, std::size_t nPosition, std::size_t nCount) {
  int nNumber = 0;
  for (std::size_t i = nPosition; i < nPosition + nCount; ++i) {
    if (svValue[i] < Char('0') || svValue[i] > Char('9')) return -1;
    nNumber = nNumber * 10 + static_cast<int>(svValue[i] - Char('0'));
  }
  return nNumber;
}

template <typename Char>
bool IsDateSeparator(Char ch) {
  return ch == Char(' ') || ch == Char('\t');
}

// "dd MMM yyyy" in digits, a month name and a day the calendar has.
template <typename Char>
bool IsPlainDate(std::basic_string_view<Char> svValue) {
  if (svValue.size() != 11 || !IsDateSeparator(svValue[2]) || !IsDateSeparator(svValue[6])) {
    return false;
  }
  const int nDay = DigitsAt(svValue, 0, 2);
  const int nYear = DigitsAt(svValue, 7, 4);
  if (nDay < 0 || nYear < 1) return false;
  const int nMonth = LookupMonth(svValue.substr(3, 3));
  return nMonth != -1 && norv::NorvDate(nDay, nMonth, nYear).IsValid();
}

// "hh:mm", and with `bSeconds` "hh:mm:ss", in digits on a 24-hour clock.
template <typename Char>
bool IsPlainTime(std::basic_string_view<Char> svValue, bool bSeconds) {
  if (svValue.size() != (bSeconds ? 8u : 5u) || svValue[2] != Char(':')) return false;
  const int nHour = DigitsAt(svValue, 0, 2);
  const int nMinute = DigitsAt(svValue, 3, 2);
  if (nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59) return false;
  if (!bSeconds) return true;
  const int nSecond = DigitsAt(svValue, 6, 2);
  return svValue[5] == Char(':') && nSecond >= 0 && nSecond <= 59;
}

}  // namespace plain_values_detail

// True when `svValue` is sure to be valid for `eType`: empty or blank, of a
// type without a check, or in the common form of its type (digits within
// the limits for an integer, a whole price or an enumerated value; a date
// or time in digits).
template <typename Char>
bool IsPlainValue(std::basic_string_view<Char> svValue, EAppendix_AType eType) {
  if (svValue.empty() || IsBlankValue(svValue)) return true;
  switch (static_cast<int>(eType)) {
    case eInteger:
      return svValue.size() <= c_nMaxIntegerLength &&
             IsPlainIntegerWithin(svValue, c_nMaxIntegerMagnitude);
    case ePrice:
      return svValue.size() <= c_nMaxPriceLength &&
             IsPlainIntegerWithin(svValue, c_nMaxPriceMagnitude);
    case eDate:
      return plain_values_detail::IsPlainDate(svValue);
    case eTime:
      return plain_values_detail::IsPlainTime(svValue, false);
    case eTimeSeconds:
      return plain_values_detail::IsPlainTime(svValue, true);
    case eEnumerated:
      return IsIntegerText(svValue);
    default:
      return true;  // alphanumeric, undefined and unknown types have no check
  }
}

#endif  // VELLINEUTILS_VALIDATION_PLAIN_VALUES_H_
