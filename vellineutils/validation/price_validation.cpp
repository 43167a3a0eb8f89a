// Prices: whole numbers, or a whole number and a proper binary fraction.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "vellineutils/norv/text.h"
#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/plain_values.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"
#include "vellineutils/validation/validators.h"

namespace {

// Powers of two from 2 to 256. 1 is not among them, so "1 0/1" is rejected here although its
// numerator is below its denominator.
const std::int32_t c_anDenominators[] = {2, 4, 8, 16, 32, 64, 128, 256};

bool IsAllowedDenominator(std::int32_t nDenominator) {
  return std::find(std::begin(c_anDenominators), std::end(c_anDenominators), nDenominator) !=
         std::end(c_anDenominators);
}

// The text after its first space holds "numerator/denominator"; the slash is
// the first one of the whole text.
template <typename Char, typename Messages>
bool IsValidFraction(std::basic_string_view<Char> svValue, std::size_t nSlash, int& nErrorCode,
                     Messages messages) {
  // For "102 3/4" the space is at 3 and the slash at 5, so the numerator is the one character at 4
  // and the denominator everything from 6 on. A bare "3/4" has no space and stops here.
  const std::size_t nSpace = svValue.find(Char(' '));
  if (nSpace == svValue.npos) {
    return RejectWithCode(messages, nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid price - no space before fraction.", svValue);
  }
  // ToInt32 throws on an empty or non-digit part, so IsValidPriceT must have passed its numeric
  // check first. Its limit of 11 characters leaves at most eight for either part, which fits 32
  // bits.
  const std::int32_t nNumerator = ToInt32(svValue.substr(nSpace + 1, nSlash - nSpace - 1));
  const std::int32_t nDenominator = ToInt32(svValue.substr(nSlash + 1));
  // Tested before the denominator, so "102 5/3", wrong on both counts, is reported as improper.
  // Equal parts such as 4/4 count as improper too.
  if (nNumerator >= nDenominator) {
    return RejectWithCode(messages, nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid price - fraction part is improper fraction.",
                          svValue);
  }
  if (!IsAllowedDenominator(nDenominator)) {
    return RejectWithCode(
        messages, nErrorCode, c_nInvalidNumber,
        "[%s] is an invalid price - denominator is does not match allowed values.", svValue);
  }
  return true;
}

template <typename Char, typename Messages>
bool IsValidPriceT(const std::basic_string<Char>& strValue, int& nErrorCode, Messages messages) {
  const std::basic_string_view<Char> svValue(strValue);
  if (IsBlankValue(svValue)) return true;
  // Comes before any conversion, because the later steps rely on a short text. A twelve-digit
  // number therefore gets the length message and not the magnitude one.
  if (svValue.size() > c_nMaxPriceLength) {
    return RejectWithCode(messages, nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid price - length is greater than [%d].", svValue,
                          static_cast<int>(c_nMaxPriceLength));
  }
  // Settles the usual whole price without the numeric check. False is no verdict: "102 3/4" and
  // "8589934593" both go on to the steps below.
  if (IsPlainIntegerWithin(svValue, c_nMaxPriceMagnitude)) return true;
  if (!norv::IsStringNumeric(strValue, false, false, true)) {
    return RejectWithCode(messages, nErrorCode, c_nInvalidNumber,
                          "[%s] is an invalid price - not a valid number.", svValue);
  }
  const std::size_t nSlash = svValue.find(Char('/'));
  // A price with a fraction never reaches the magnitude test. Its length bounds it instead: the
  // shortest fraction, such as " 1/2", takes four of the 11 characters and leaves seven for the
  // whole part.
  if (nSlash != svValue.npos) return IsValidFraction(svValue, nSlash, nErrorCode, messages);
  // The absolute value lets one comparison serve both signs: -8589934593 gives 8589934593, one
  // above the limit. This is the only rejection with c_nTooLarge.
  if (GetMagnitude(strValue) > c_nMaxPriceMagnitude) {
    return RejectWithCode(messages, nErrorCode, c_nTooLarge,
                          "[%s] is an invalid price - magnitude is greater than [%I64d].", svValue,
                          c_nMaxPriceMagnitude);
  }
  return true;
}

}  // namespace

// Runs the same checks in the same order as IsValidPrice; only the receiver of the messages
// differs, the caller's `lines` here and a CThrottledLog there.
bool ValidatePrice(const std::string& strValue, int& nErrorCode, CExplanationLines lines) {
  return IsValidPriceT(strValue, nErrorCode, lines);
}

bool ValidatePrice(const std::wstring& strValue, int& nErrorCode, CExplanationLines lines) {
  return IsValidPriceT(strValue, nErrorCode, lines);
}

bool IsValidPrice(const std::string& strValue, int& nErrorCode) {
  return IsValidPriceT(strValue, nErrorCode, CThrottledLog());
}

bool IsValidPrice(const std::wstring& strValue, int& nErrorCode) {
  return IsValidPriceT(strValue, nErrorCode, CThrottledLog());
}
