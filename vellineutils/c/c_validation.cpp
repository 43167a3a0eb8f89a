// The C interface: value validation, narrow (UTF-8) and wide (UTF-16).
#include <string>
#include <vector>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/validation/validation.h"

namespace {

// These two overloads, chosen by character type, let Check and Explain serve both widths with one
// body.
bool ToText(const char* pText, std::size_t nLength, std::string& strText, vu_error* pError) {
  return vu::ToString(pText, nLength, strText, pError);
}
bool ToText(const std::uint16_t* pText, std::size_t nLength, std::wstring& strText,
            vu_error* pError) {
  return vu::ToWideString(pText, nLength, strText, pError);
}

// Runs the check `fn(text)` on the value and stores its verdict.
template <typename String, typename Char, typename Fn>
vu_status Check(const Char* pValue, std::size_t nLength, int* pValid, vu_error* pError, Fn&& fn) {
  // The status says whether the check could run, not what it found: an invalid value still returns
  // success, with the verdict in *pValid.
  return vu::Guard(pError, [&]() -> vu_status {
    String strValue;
    // The result pointer is tested first, so a null one ends the call before any text is
    // converted.
    if (!vu::Require(pValid, pError, "result pointer is null") ||
        !ToText(pValue, nLength, strValue, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pValid = vu::ToInt(fn(strValue));
    return vu::Succeed(pError);
  });
}

// As Check, for the checks that write an error code.
template <typename String, typename Char, typename Fn>
vu_status CheckWithCode(const Char* pValue, std::size_t nLength, int* pValid, int* pCode,
                        vu_error* pError, Fn&& fn) {
  // Tested before Check, because the lambda below binds *pCode to a reference that the check
  // writes straight through.
  if (!vu::Require(pCode, pError, "error code pointer is null")) return VU_ERROR_ARGUMENT;
  return Check<String>(pValue, nLength, pValid, pError,
                       [&](const String& strValue) { return fn(strValue, *pCode); });
}

// IsValidValue with its explanation: the verdict and the code, and the
// lines joined by "\n" into the caller's buffer.
template <typename String, typename Char>
vu_status Explain(const Char* pValue, std::size_t nLength, int nType, int* pValid, int* pCode,
                  char* pBuffer, std::size_t nSize, std::size_t* pLength, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    String strValue;
    if (!vu::Require(pValid && pCode && pLength, pError, "result pointer is null") ||
        !ToText(pValue, nLength, strValue, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    std::vector<std::string> vecLines;
    *pValid =
        vu::ToInt(IsValidValue(strValue, static_cast<EAppendix_AType>(nType), *pCode, vecLines));
    std::string strExplanation;
    for (const std::string& strLine : vecLines) {
      // The newline goes in front of a line once there is text, so "a" and "b" give "a\nb" with
      // none at the end. Empty lines at the start leave no trace.
      if (!strExplanation.empty()) strExplanation += '\n';
      strExplanation += strLine;
    }
    // Verdict and code are already stored here, so they hold even if copying the text reports an
    // error.
    return vu::CopyText(strExplanation, pBuffer, nSize, pLength, pError);
  });
}

}  // namespace

// Both twins of a check that writes a code, and of one that does not.
#define VU_DEFINE_CHECK_WITH_CODE(name, check)                                                    \
  vu_status name(const char* pValue, size_t nLength, int* pValid, int* pCode, vu_error* pError) { \
    return CheckWithCode<std::string>(                                                            \
        pValue, nLength, pValid, pCode, pError,                                                   \
        [](const std::string& strValue, int& nCode) { return check(strValue, nCode); });          \
  }                                                                                               \
  vu_status name##_w(const uint16_t* pValue, size_t nLength, int* pValid, int* pCode,             \
                     vu_error* pError) {                                                          \
    return CheckWithCode<std::wstring>(                                                           \
        pValue, nLength, pValid, pCode, pError,                                                   \
        [](const std::wstring& strValue, int& nCode) { return check(strValue, nCode); });         \
  }

// The check is wrapped in a lambda because its name stands for both a narrow and a wide overload,
// which template deduction could not choose between. The call inside picks one by string type.
#define VU_DEFINE_CHECK(name, check)                                                          \
  vu_status name(const char* pValue, size_t nLength, int* pValid, vu_error* pError) {         \
    return Check<std::string>(pValue, nLength, pValid, pError,                                \
                              [](const std::string& strValue) { return check(strValue); });   \
  }                                                                                           \
  vu_status name##_w(const uint16_t* pValue, size_t nLength, int* pValid, vu_error* pError) { \
    return Check<std::wstring>(pValue, nLength, pValid, pError,                               \
                               [](const std::wstring& strValue) { return check(strValue); }); \
  }

extern "C" {

// Written out by hand, as is its wide twin, because the lambda has to capture nType, which the
// macros have no place for.
vu_status vu_is_valid_value(const char* pValue, size_t nLength, int nType, int* pValid, int* pCode,
                            vu_error* pError) {
  return CheckWithCode<std::string>(
      pValue, nLength, pValid, pCode, pError, [nType](const std::string& strValue, int& nCode) {
        return IsValidValue(strValue, static_cast<EAppendix_AType>(nType), nCode);
      });
}

vu_status vu_is_valid_value_w(const uint16_t* pValue, size_t nLength, int nType, int* pValid,
                              int* pCode, vu_error* pError) {
  return CheckWithCode<std::wstring>(
      pValue, nLength, pValid, pCode, pError, [nType](const std::wstring& strValue, int& nCode) {
        return IsValidValue(strValue, static_cast<EAppendix_AType>(nType), nCode);
      });
}

// Folds three outcomes into one number: -1 when the check could not run, 0 for a valid value,
// otherwise the code the check wrote. The null error pointer means details of a failed call are
// not available here.
int vu_value_error_code(const char* pValue, size_t nLength, int nType) {
  int bValid = 0;
  int nCode = 0;
  if (vu_is_valid_value(pValue, nLength, nType, &bValid, &nCode, nullptr) != VU_OK) return -1;
  return bValid ? 0 : nCode;
}

// Same folding as the narrow form, for UTF-16 input.
int vu_value_error_code_w(const uint16_t* pValue, size_t nLength, int nType) {
  int bValid = 0;
  int nCode = 0;
  if (vu_is_valid_value_w(pValue, nLength, nType, &bValid, &nCode, nullptr) != VU_OK) return -1;
  return bValid ? 0 : nCode;
}

// Checks many values in one call. They lie end to end in pValues without separators, and the
// lengths alone divide them: lengths 3, 0, 2 over "abcde" give "abc", "" and "de", at offsets 0, 3
// and 3.
vu_status vu_find_invalid_value(const char* pValues, const uint32_t* pLengths,
                                const int32_t* pTypes, size_t nCount, size_t* pIndex, int* pCode,
                                vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    // The arrays may be null when the count is 0; the call then succeeds with index 0 and code 0.
    if (!vu::Require(pIndex && pCode && ((pLengths && pTypes) || nCount == 0), pError,
                     "lengths, types or result pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    std::string strValue;
    std::size_t nOffset = 0;
    *pCode = 0;
    // The caller's index is the loop counter itself. A break leaves it at the first invalid value,
    // and a full run leaves it equal to nCount, which is how to tell that all passed; do not judge
    // that by *pCode.
    for (*pIndex = 0; *pIndex < nCount; ++*pIndex) {
      const std::size_t nLength = pLengths[*pIndex];
      // Tested for each value, not once up front, so a null pValues is accepted as long as the
      // values reached are empty.
      if (!vu::Require(pValues || nLength == 0, pError, "values pointer is null")) {
        return VU_ERROR_ARGUMENT;
      }
      // The empty literal stands in for a possibly null pointer. One string serves all the values,
      // so its storage can be reused.
      strValue.assign(nLength != 0 ? pValues + nOffset : "", nLength);
      if (!IsValidValue(strValue, static_cast<EAppendix_AType>(pTypes[*pIndex]), *pCode)) break;
      nOffset += nLength;
    }
    return vu::Succeed(pError);
  });
}

vu_status vu_is_valid_value_explained(const char* pValue, size_t nLength, int nType, int* pValid,
                                      int* pCode, char* pBuffer, size_t nSize, size_t* pLength,
                                      vu_error* pError) {
  return Explain<std::string>(pValue, nLength, nType, pValid, pCode, pBuffer, nSize, pLength,
                              pError);
}

vu_status vu_is_valid_value_explained_w(const uint16_t* pValue, size_t nLength, int nType,
                                        int* pValid, int* pCode, char* pBuffer, size_t nSize,
                                        size_t* pLength, vu_error* pError) {
  return Explain<std::wstring>(pValue, nLength, nType, pValid, pCode, pBuffer, nSize, pLength,
                               pError);
}

// Each line defines a function and its _w twin, inside the extern "C" block so that both get C
// linkage. The checks without a code report only the verdict.
VU_DEFINE_CHECK_WITH_CODE(vu_is_valid_integer, IsValidInteger)
VU_DEFINE_CHECK_WITH_CODE(vu_is_valid_price, IsValidPrice)
VU_DEFINE_CHECK(vu_is_valid_enumerated, IsValidEnumerated)
VU_DEFINE_CHECK(vu_is_valid_date, IsValidDate)
VU_DEFINE_CHECK(vu_is_valid_time, IsValidTime)
VU_DEFINE_CHECK(vu_is_valid_time_with_seconds, IsValidTimeWithSeconds)

}  // extern "C"

#undef VU_DEFINE_CHECK
#undef VU_DEFINE_CHECK_WITH_CODE
