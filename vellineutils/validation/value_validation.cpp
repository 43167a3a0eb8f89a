// The entry point: a value checked by the type of its field.
#include <string>

#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"

namespace {

// The checks without a code of their own get the code of their type.
bool WithCode(bool bValid, int nCode, int& nErrorCode) {
  if (!bValid) nErrorCode = nCode;
  return bValid;
}

template <typename String>
bool IsValidValueT(const String& strValue, EAppendix_AType eType, int& nErrorCode) {
  nErrorCode = c_nValidationOk;
  if (strValue.empty()) return true;
  switch (static_cast<int>(eType)) {
    case eInteger: return IsValidInteger(strValue, nErrorCode);
    case ePrice: return IsValidPrice(strValue, nErrorCode);
    case eDate: return WithCode(IsValidDate(strValue), c_nInvalidDate, nErrorCode);
    case eTime: return WithCode(IsValidTime(strValue), c_nInvalidTime, nErrorCode);
    case eTimeSeconds:
      return WithCode(IsValidTimeWithSeconds(strValue), c_nInvalidTime, nErrorCode);
    case eEnumerated: return WithCode(IsValidEnumerated(strValue), c_nInvalidNumber, nErrorCode);
    default: return true;  // alphanumeric, undefined and unknown types have no check
  }
}

}  // namespace

bool IsValidValue(const std::string& strValue, EAppendix_AType eType, int& nErrorCode) {
  return IsValidValueT(strValue, eType, nErrorCode);
}

bool IsValidValue(const std::wstring& strValue, EAppendix_AType eType, int& nErrorCode) {
  return IsValidValueT(strValue, eType, nErrorCode);
}
