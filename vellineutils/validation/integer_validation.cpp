// Integer and enumerated values.
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"

namespace {

const std::size_t c_nMaxIntegerLength = 12;
const std::int64_t c_nMaxIntegerMagnitude = 34359738368;  // 2^35

template <typename Char>
bool IsValidIntegerT(const std::basic_string<Char>& strValue, int& nErrorCode) {
  const std::basic_string_view<Char> svValue(strValue);
  if (IsBlankValue(svValue)) return true;
  if (svValue.size() > c_nMaxIntegerLength) {
    return RejectWithCode(nErrorCode, c_nTooLarge,
                          "[%s] is an invalid integer - length is greater than [%d].", svValue,
                          static_cast<int>(c_nMaxIntegerLength));
  }
  if (!IsSignedNumberText(svValue)) {
    return RejectWithCode(nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid integer - not a valid number.", svValue);
  }
  if (svValue.find(Char('.')) != svValue.npos) {
    return RejectWithCode(nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid integer - contains decimal point.", svValue);
  }
  if (GetMagnitude(strValue) > c_nMaxIntegerMagnitude) {
    return RejectWithCode(nErrorCode, c_nTooLarge,
                          "[%s] is an invalid integer - magnitude is greater than [%I64d].",
                          svValue, c_nMaxIntegerMagnitude);
  }
  return true;
}

template <typename Char>
bool IsValidEnumeratedT(std::basic_string_view<Char> svValue) {
  if (IsBlankValue(svValue)) return true;
  if (IsIntegerText(svValue)) return true;
  return Reject("[%s] is an invalid enumeration value - value must be integer", svValue);
}

}  // namespace

std::int64_t GetMagnitude(const std::string& strValue) { return std::llabs(std::stoll(strValue)); }

std::int64_t GetMagnitude(const std::wstring& strValue) {
  return std::llabs(std::wcstoll(strValue.c_str(), nullptr, 10));
}

bool IsValidInteger(const std::string& strValue, int& nErrorCode) {
  return IsValidIntegerT(strValue, nErrorCode);
}

bool IsValidInteger(const std::wstring& strValue, int& nErrorCode) {
  return IsValidIntegerT(strValue, nErrorCode);
}

bool IsValidEnumerated(const std::string& strValue) {
  return IsValidEnumeratedT(std::string_view(strValue));
}

bool IsValidEnumerated(const std::wstring& strValue) {
  return IsValidEnumeratedT(std::wstring_view(strValue));
}
