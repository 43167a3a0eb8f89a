// The entry point: a value checked by the type of its field, its messages
// logged or explained.
#include <string>
#include <string_view>
#include <vector>

#include "vellineutils/validation/plain_values.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"
#include "vellineutils/validation/validators.h"

namespace {

// The checks without a code of their own get the code of their type.
bool WithCode(bool bValid, int nCode, int& nErrorCode) {
  // Writes only on a rejection, so a valid value keeps the 0 that IsValidValueT stored: "31 FEB
  // 2024" ends with 402, "05 MAR 2024" with 0.
  if (!bValid) nErrorCode = nCode;
  return bValid;
}

// The logging checks, by the name of the explaining ones, so that one
// dispatch serves both.
template <typename String>
bool ValidateInteger(const String& strValue, int& nErrorCode, CThrottledLog) {
  return IsValidInteger(strValue, nErrorCode);
}
template <typename String>
bool ValidatePrice(const String& strValue, int& nErrorCode, CThrottledLog) {
  return IsValidPrice(strValue, nErrorCode);
}
template <typename String>
bool ValidateDate(const String& strValue, CThrottledLog) {
  return IsValidDate(strValue);
}
template <typename String>
bool ValidateTime(const String& strValue, CThrottledLog) {
  return IsValidTime(strValue);
}
template <typename String>
bool ValidateTimeWithSeconds(const String& strValue, CThrottledLog) {
  return IsValidTimeWithSeconds(strValue);
}
template <typename String>
bool ValidateEnumerated(const String& strValue, CThrottledLog) {
  return IsValidEnumerated(strValue);
}

// The templates above hide the global functions of the same names from ordinary lookup here. The
// explaining overloads are found through their argument CExplanationLines, because it is declared
// in the same global namespace; moving it to another namespace would break these calls.
template <typename String, typename Messages>
bool IsValidValueT(const String& strValue, EAppendix_AType eType, int& nErrorCode,
                   Messages messages) {
  // The integer and price checks leave the code untouched when they accept, so the 0 has to be
  // stored before either runs.
  nErrorCode = c_nValidationOk;
  // A true answer is final and gives no message. Apart from the empty text, this test must
  // therefore accept nothing that the check of the type would reject.
  if (IsPlainValue(std::basic_string_view<typename String::value_type>(strValue), eType)) {
    return true;
  }
  // Switching on the number lets values outside the enumeration, such as -1 or 1000, reach the
  // default.
  switch (static_cast<int>(eType)) {
    case eInteger:
      // Integer and price choose between 403 and 408 themselves, so their results do not pass
      // through WithCode.
      return ValidateInteger(strValue, nErrorCode, messages);
    case ePrice:
      return ValidatePrice(strValue, nErrorCode, messages);
    case eDate:
      return WithCode(ValidateDate(strValue, messages), c_nInvalidDate, nErrorCode);
    case eTime:
      return WithCode(ValidateTime(strValue, messages), c_nInvalidTime, nErrorCode);
    case eTimeSeconds:
      return WithCode(ValidateTimeWithSeconds(strValue, messages), c_nInvalidTime, nErrorCode);
    case eEnumerated:
      return WithCode(ValidateEnumerated(strValue, messages), c_nInvalidNumber, nErrorCode);
    default:
      return true;  // alphanumeric, undefined and unknown types have no check
  }
}

template <typename String>
bool ExplainValueT(const String& strValue, EAppendix_AType eType, int& nErrorCode,
                   std::vector<std::string>& vecExplanation) {
  // The validators only append, so lines of an earlier call have to go first. For the same reason
  // strValue must not be an element of vecExplanation: it would be destroyed before it is checked.
  vecExplanation.clear();
  return IsValidValueT(strValue, eType, nErrorCode, CExplanationLines(vecExplanation));
}

}  // namespace

bool IsValidValue(const std::string& strValue, EAppendix_AType eType, int& nErrorCode) {
  return IsValidValueT(strValue, eType, nErrorCode, CThrottledLog());
}

bool IsValidValue(const std::wstring& strValue, EAppendix_AType eType, int& nErrorCode) {
  return IsValidValueT(strValue, eType, nErrorCode, CThrottledLog());
}

bool IsValidValue(const std::string& strValue, EAppendix_AType eType, int& nErrorCode,
                  std::vector<std::string>& vecExplanation) {
  return ExplainValueT(strValue, eType, nErrorCode, vecExplanation);
}

bool IsValidValue(const std::wstring& strValue, EAppendix_AType eType, int& nErrorCode,
                  std::vector<std::string>& vecExplanation) {
  return ExplainValueT(strValue, eType, nErrorCode, vecExplanation);
}
