// Dates written "dd MMM yyyy".
#include <array>
#include <string>
#include <string_view>

#include "vellineutils/norv/date.h"
#include "vellineutils/validation/month_names.h"
#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"
#include "vellineutils/validation/validators.h"

namespace {

// Two day characters, a separator, three month letters, a separator and four year characters: 2 +
// 1 + 3 + 1 + 4. The fixed offsets in IsValidDateT rest on this sum.
const std::size_t c_nDateLength = 11;
const std::size_t c_nMonthLength = 3;

// Every name has c_nMonthLength letters, compared one by one: a date check
// looks a month up each time.
template <typename Char>
int LookupMonthT(const std::basic_string<Char> (&astrNames)[12],
                 std::basic_string_view<Char> svMonth) {
  if (svMonth.size() != c_nMonthLength) return -1;
  for (int i = 0; i < 12; ++i) {
    const Char* pName = astrNames[i].data();
    if (pName[0] == svMonth[0] && pName[1] == svMonth[1] && pName[2] == svMonth[2]) return i + 1;
  }
  return -1;
}

template <typename Char>
bool IsSeparator(Char ch) {
  return ch == Char(' ') || ch == Char('\t');
}

// Only a to z change: the upper-casing must not depend on the locale, and
// month names are plain letters.
template <typename Char>
Char ToUpperAscii(Char ch) {
  return ch >= Char('a') && ch <= Char('z') ? Char(ch - Char('a') + Char('A')) : ch;
}

// A month name found only in upper case gets the debug notice instead of the
// error message; the date is rejected either way.
template <typename Char, typename Messages>
bool RejectMonth(std::basic_string_view<Char> svValue, std::basic_string_view<Char> svMonth,
                 Messages messages) {
  // No terminator is stored, so the view made from this array must carry its length.
  std::array<Char, c_nMonthLength> achUpper;
  for (std::size_t i = 0; i < c_nMonthLength; ++i) achUpper[i] = ToUpperAscii(svMonth[i]);
  const std::basic_string_view<Char> svUpper(achUpper.data(), achUpper.size());
  // The caller's lookup has already failed, so a name that upper-casing leaves as it was needs no
  // second one. "jan" becomes "JAN" and gets the notice; "ja1" becomes "JA1", is still unknown and
  // gets the error.
  if (svUpper != svMonth && LookupMonth(svUpper) != -1) {
    LogValidationNotice(messages, "Month [%s] will be converted to upper case.", svMonth);
    return false;
  }
  return Reject(messages, "[%s] is an invalid date - month is invalid.", svValue);
}

template <typename Char, typename Messages>
bool IsValidDateT(std::basic_string_view<Char> svValue, Messages messages) {
  if (IsBlankValue(svValue)) return true;
  if (svValue.size() != c_nDateLength) {
    return Reject(messages, "[%s] is an invalid date - length must be [%d].", svValue,
                  static_cast<int>(c_nDateLength));
  }
  for (int nPosition : {2, 6}) {
    if (!IsSeparator(svValue[nPosition])) {
      return Reject(messages,
                    "[%s] is an invalid date - character at position [%d] must be space or tab.",
                    svValue, nPosition);
    }
  }
  const std::basic_string_view<Char> svDay = svValue.substr(0, 2);
  const std::basic_string_view<Char> svMonth = svValue.substr(3, c_nMonthLength);
  const std::basic_string_view<Char> svYear = svValue.substr(7, 4);
  if (!IsIntegerText(svDay))
    return Reject(messages, "[%s] is an invalid date - day must be an integer.", svValue);
  if (!IsIntegerText(svYear)) {
    return Reject(messages, "[%s] is an invalid date - year must be an integer.", svValue);
  }
  const int nDay = ToInt32(svDay);
  const int nYear = ToInt32(svYear);
  if (nYear < 1)
    return Reject(messages, "[%s] is an invalid date - year must be above zero.", svValue);
  const int nMonth = LookupMonth(svMonth);
  if (nMonth == -1) return RejectMonth(svValue, svMonth, messages);
  if (!norv::NorvDate(nDay, nMonth, nYear).IsValid()) {
    return Reject(messages, "[%s] is an invalid date.", svValue);
  }
  return true;
}

}  // namespace

int LookupMonth(std::string_view svMonth) { return LookupMonthT(s_astrMonthNames, svMonth); }

int LookupMonth(std::wstring_view svMonth) { return LookupMonthT(s_awstrMonthNames, svMonth); }

// Runs the same checks as IsValidDate; only the receiver of the messages differs, here the
// caller's lines.
bool ValidateDate(const std::string& strValue, CExplanationLines lines) {
  return IsValidDateT(std::string_view(strValue), lines);
}

bool ValidateDate(const std::wstring& strValue, CExplanationLines lines) {
  return IsValidDateT(std::wstring_view(strValue), lines);
}

bool IsValidDate(const std::string& strValue) {
  return IsValidDateT(std::string_view(strValue), CThrottledLog());
}

bool IsValidDate(const std::wstring& strValue) {
  return IsValidDateT(std::wstring_view(strValue), CThrottledLog());
}
