// Internal: what every validator shares. The blank value, and the protocol by
// which a validation message is logged: it first asks the process-wide
// throttle, and only when the message is let through is anything copied or
// formatted. Messages about wide text print it with "%S".
#ifndef VELLINEUTILS_VALIDATION_VALIDATION_MESSAGE_H_
#define VELLINEUTILS_VALIDATION_VALIDATION_MESSAGE_H_

#include <string>
#include <string_view>

#include "vellineutils/norv/log.h"
#include "vellineutils/validation/log_throttle.h"

// Codes written by IsValidInteger, IsValidPrice and IsValidValue.
const int c_nValidationOk = 0;
const int c_nInvalidTime = 401;
const int c_nInvalidDate = 402;
const int c_nTooLarge = 403;
const int c_nInvalidNumber = 408;

// Replaces every "%s" of `strFormat` by "%S", left to right.
void ToWideFormat(std::string& strFormat);

// True for the one text that every validator accepts as it stands: " ".
template <typename Char>
bool IsBlankValue(std::basic_string_view<Char> svValue) {
  return svValue.size() == 1 && svValue[0] == Char(' ');
}

namespace validation_detail {

inline const char* FormatFor(const char* szFormat, std::string&, char) { return szFormat; }

inline const char* FormatFor(const char* szFormat, std::string& strWide, wchar_t) {
  strWide = szFormat;
  ToWideFormat(strWide);
  return strWide.c_str();
}

typedef void (*LogFunction)(const char* szFormat, ...);

template <typename Char, typename... Args>
void LogThrottled(LogFunction pfnLog, const char* szFormat, std::basic_string_view<Char> svText,
                  Args... args) {
  if (!s_FieldValidationThrottle.ShouldLog()) return;
  std::string strWideFormat;
  // The log prints the text up to its first NUL; only that much is copied.
  const std::basic_string<Char> strText(svText.substr(0, svText.find(Char())));
  pfnLog(FormatFor(szFormat, strWideFormat, Char()), strText.c_str(), args...);
}

}  // namespace validation_detail

// Logs a rejection with norv::LogErr if the throttle lets it through.
// `szFormat` is the narrow format with "[%s]" for the text; in a wide twin
// the copy logged says "[%S]". `args` are the message's int or 64-bit number.
template <typename Char, typename... Args>
void LogValidationError(const char* szFormat, std::basic_string_view<Char> svText, Args... args) {
  validation_detail::LogThrottled(&norv::LogErr, szFormat, svText, args...);
}

// As LogValidationError, at debug level.
template <typename Char>
void LogValidationNotice(const char* szFormat, std::basic_string_view<Char> svText) {
  validation_detail::LogThrottled(&norv::LogDbg, szFormat, svText);
}

// Logs the rejection, writes `nCode` to `nErrorCode` and returns false.
template <typename Char, typename... Args>
bool RejectWithCode(int& nErrorCode, int nCode, const char* szFormat,
                    std::basic_string_view<Char> svText, Args... args) {
  LogValidationError(szFormat, svText, args...);
  nErrorCode = nCode;
  return false;
}

// Logs the rejection and returns false.
template <typename Char, typename... Args>
bool Reject(const char* szFormat, std::basic_string_view<Char> svText, Args... args) {
  LogValidationError(szFormat, svText, args...);
  return false;
}

#endif  // VELLINEUTILS_VALIDATION_VALIDATION_MESSAGE_H_
