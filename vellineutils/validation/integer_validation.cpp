// Integer and enumerated values.
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <string_view>

#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/plain_values.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"
#include "vellineutils/validation/validators.h"

namespace {

template <typename Char, typename Messages>
bool IsValidIntegerT(const std::basic_string<Char>& strValue, int& nErrorCode, Messages messages) {
  const std::basic_string_view<Char> svValue(strValue);
  if (IsBlankValue(svValue)) return true;
  if (svValue.size() > c_nMaxIntegerLength) {
    return RejectWithCode(messages, nErrorCode, c_nTooLarge,
                          "[%s] is an invalid integer - length is greater than [%d].", svValue,
                          static_cast<int>(c_nMaxIntegerLength));
  }
  if (IsPlainIntegerWithin(svValue, c_nMaxIntegerMagnitude)) return true;
  if (!IsSignedNumberText(svValue)) {
    return RejectWithCode(messages, nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid integer - not a valid number.", svValue);
  }
  if (svValue.find(Char('.')) != svValue.npos) {
    return RejectWithCode(messages, nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid integer - contains decimal point.", svValue);
  }
  if (GetMagnitude(strValue) > c_nMaxIntegerMagnitude) {
    return RejectWithCode(messages, nErrorCode, c_nTooLarge,
                          "[%s] is an invalid integer - magnitude is greater than [%I64d].",
                          svValue, c_nMaxIntegerMagnitude);
  }
  return true;
}

// Sets no limit on length or size and has no error code to give; being an integer text is the
// whole test.
template <typename Char, typename Messages>
bool IsValidEnumeratedT(std::basic_string_view<Char> svValue, Messages messages) {
  if (IsBlankValue(svValue)) return true;
  if (IsIntegerText(svValue)) return true;
  return Reject(messages, "[%s] is an invalid enumeration value - value must be integer", svValue);
}

}  // namespace

// Read as std::stoll reads, without its locale and errno work, since every
// integer and price value passes through here: white space as the "C"
// locale has it, a sign, digits.
std::int64_t GetMagnitude(const std::string& strValue) {
  // The terminating null ends each loop below, and reading also stops at the first character that
  // is no digit: "12.5" gives 12.
  const char* pText = strValue.c_str();
  while (*pText == ' ' || (*pText >= '\t' && *pText <= '\r')) ++pText;
  // One sign is skipped and forgotten, so "-5" gives 5, while "+-1" fails the digit test that
  // follows.
  if (*pText == '-' || *pText == '+') ++pText;
  if (!norv::IsDigit(*pText)) throw std::invalid_argument("stoll");
  const std::uint64_t c_nLimit = static_cast<std::uint64_t>(INT64_MAX);
  std::uint64_t nMagnitude = 0;
  for (; norv::IsDigit(*pText); ++pText) {
    const std::uint64_t nDigit = static_cast<std::uint64_t>(*pText - '0');
    // Tested before the multiplication, so the sum cannot pass INT64_MAX. After 922337203685477580
    // a further 7 still fits, as (limit - 7) / 10 is that same number; an 8 makes the quotient one
    // less and throws.
    if (nMagnitude > (c_nLimit - nDigit) / 10) throw std::out_of_range("stoll");
    nMagnitude = nMagnitude * 10 + nDigit;
  }
  return static_cast<std::int64_t>(nMagnitude);
}

// Does not throw as the narrow form does: wcstoll gives 0 when it finds no digits and the nearest
// end of its range when the number is too large.
std::int64_t GetMagnitude(const std::wstring& strValue) {
  return std::llabs(std::wcstoll(strValue.c_str(), nullptr, 10));
}

bool ValidateInteger(const std::string& strValue, int& nErrorCode, CExplanationLines lines) {
  return IsValidIntegerT(strValue, nErrorCode, lines);
}

bool ValidateInteger(const std::wstring& strValue, int& nErrorCode, CExplanationLines lines) {
  return IsValidIntegerT(strValue, nErrorCode, lines);
}

bool ValidateEnumerated(const std::string& strValue, CExplanationLines lines) {
  return IsValidEnumeratedT(std::string_view(strValue), lines);
}

bool ValidateEnumerated(const std::wstring& strValue, CExplanationLines lines) {
  return IsValidEnumeratedT(std::wstring_view(strValue), lines);
}

// The same checks as ValidateInteger, with the messages sent to a CThrottledLog in place of the
// caller's lines.
bool IsValidInteger(const std::string& strValue, int& nErrorCode) {
  return IsValidIntegerT(strValue, nErrorCode, CThrottledLog());
}

bool IsValidInteger(const std::wstring& strValue, int& nErrorCode) {
  return IsValidIntegerT(strValue, nErrorCode, CThrottledLog());
}

bool IsValidEnumerated(const std::string& strValue) {
  return IsValidEnumeratedT(std::string_view(strValue), CThrottledLog());
}

bool IsValidEnumerated(const std::wstring& strValue) {
  return IsValidEnumeratedT(std::wstring_view(strValue), CThrottledLog());
}
