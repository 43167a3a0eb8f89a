// Times written "hh:mm" and "hh:mm:ss" on a 24-hour clock.
#include <string>
#include <string_view>

#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"
#include "vellineutils/validation/validators.h"

namespace {

// Exact lengths, not upper limits: "9:30" is rejected for having four characters. The first also
// cuts the hh:mm section out of a time with seconds.
const std::size_t c_nTimeLength = 5;
const std::size_t c_nTimeWithSecondsLength = 8;

// -1 marks a character outside '0' to '9', which lets IsValidPart tell two plain digits by their
// signs alone.
template <typename Char>
int DigitValue(Char ch) {
  return ch >= Char('0') && ch <= Char('9') ? static_cast<int>(ch - Char('0')) : -1;
}

// The two characters at `nPosition` are an integer of at most `nMax`. Two
// digits in range, as nearly every time has, are taken at once.
template <typename Char, typename Messages>
bool IsValidPart(std::basic_string_view<Char> svValue, std::size_t nPosition, int nMax,
                 const char* szNotInteger, const char* szTooLarge, Messages messages) {
  // Both characters are read without a bounds check, so callers must have verified the length
  // first.
  const int nTens = DigitValue(svValue[nPosition]);
  const int nUnits = DigitValue(svValue[nPosition + 1]);
  // A failure here only means that the slower steps must decide. "24" as an hour is two digits but
  // above 23, so it goes on to get the too-large message, while "3x" gets the not-an-integer one.
  if (nTens >= 0 && nUnits >= 0 && nTens * 10 + nUnits <= nMax) return true;
  const std::basic_string_view<Char> svPart = svValue.substr(nPosition, 2);
  // Has to come before ToInt32, which throws on a text that is not an integer.
  if (!IsIntegerText(svPart)) return Reject(messages, szNotInteger, svValue);
  // Only the upper bound is tested: the hour "-1" is an integer not above 23, so "-1:30" is
  // accepted.
  if (ToInt32(svPart) > nMax) return Reject(messages, szTooLarge, svValue);
  return true;
}

template <typename Char, typename Messages>
bool IsValidTimeT(std::basic_string_view<Char> svValue, Messages messages) {
  // Must precede the length test, which would reject a single space. An empty text does not count
  // as blank and fails on its length.
  if (IsBlankValue(svValue)) return true;
  if (svValue.size() != c_nTimeLength) {
    return Reject(messages, "[%s] is an invalid time - length must be [%d].", svValue,
                  static_cast<int>(c_nTimeLength));
  }
  // The length test above makes the indexes 2 to 4 valid for this and the following steps.
  if (svValue[2] != Char(':')) {
    return Reject(messages, "[%s] is an invalid time - character at position [%d] must be ':'.",
                  svValue, 2);
  }
  // The && stops at the first faulty part, so "25:99" yields the hour message alone.
  return IsValidPart(svValue, 0, 23, "[%s] is an invalid time - hour must be an integer.",
                     "[%s] is an invalid time - hour must be less than 24.", messages) &&
         IsValidPart(svValue, 3, 59, "[%s] is an invalid time - minute must be an integer.",
                     "[%s] is an invalid time - minute must be less than 60.", messages);
}

template <typename Char, typename Messages>
bool IsValidTimeWithSecondsT(std::basic_string_view<Char> svValue, Messages messages) {
  if (IsBlankValue(svValue)) return true;
  if (svValue.size() != c_nTimeWithSecondsLength) {
    return Reject(messages, "[%s] is an invalid time with seconds - length must be [%d].", svValue,
                  static_cast<int>(c_nTimeWithSecondsLength));
  }
  // The section always has five characters here, so the inner length test cannot fail. A faulty
  // section gives two messages: first IsValidTimeT's own, quoting "24:00", then this one, quoting
  // the whole "24:00:00".
  if (!IsValidTimeT(svValue.substr(0, c_nTimeLength), messages)) {
    return Reject(messages, "[%s] is an invalid time with seconds - hh:mm section is invalid.",
                  svValue);
  }
  // Looked at only once hh:mm has passed, so "24:00-00" is reported for its hour and not for the
  // dash.
  if (svValue[5] != Char(':')) {
    return Reject(messages,
                  "[%s] is an invalid time with seconds - character at position [%d] must be ':'.",
                  svValue, 5);
  }
  return IsValidPart(
      svValue, 6, 59, "[%s] is an invalid time with seconds - seconds must be an integer.",
      "[%s] is an invalid time with seconds - seconds must be less than 60.", messages);
}

}  // namespace

// The views made in these wrappers refer to the caller's string without a copy and are used only
// during the call. There is no error code as there is for prices: the answer is the bool and the
// messages.
bool ValidateTime(const std::string& strValue, CExplanationLines lines) {
  return IsValidTimeT(std::string_view(strValue), lines);
}

bool ValidateTime(const std::wstring& strValue, CExplanationLines lines) {
  return IsValidTimeT(std::wstring_view(strValue), lines);
}

bool ValidateTimeWithSeconds(const std::string& strValue, CExplanationLines lines) {
  return IsValidTimeWithSecondsT(std::string_view(strValue), lines);
}

bool ValidateTimeWithSeconds(const std::wstring& strValue, CExplanationLines lines) {
  return IsValidTimeWithSecondsT(std::wstring_view(strValue), lines);
}

// Same checks as ValidateTime, with a CThrottledLog in place of the caller's lines.
bool IsValidTime(const std::string& strValue) {
  return IsValidTimeT(std::string_view(strValue), CThrottledLog());
}

bool IsValidTime(const std::wstring& strValue) {
  return IsValidTimeT(std::wstring_view(strValue), CThrottledLog());
}

bool IsValidTimeWithSeconds(const std::string& strValue) {
  return IsValidTimeWithSecondsT(std::string_view(strValue), CThrottledLog());
}

bool IsValidTimeWithSeconds(const std::wstring& strValue) {
  return IsValidTimeWithSecondsT(std::wstring_view(strValue), CThrottledLog());
}
