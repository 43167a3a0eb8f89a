// Internal: what every validator shares. The blank value, and the protocol by
// which a validation message is given: logged, it first asks the
// process-wide throttle, and only when the message is let through is
// anything copied or formatted; explained, it is formatted into the caller's
// lines as the log would format it, without the throttle and without the
// log. Messages about wide text print it with "%S".
#ifndef VELLINEUTILS_VALIDATION_VALIDATION_MESSAGE_H_
#define VELLINEUTILS_VALIDATION_VALIDATION_MESSAGE_H_

#include <string>
#include <string_view>
#include <vector>

#include "vellineutils/norv/format.h"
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

// Where a validator's messages go, chosen when the validator is compiled, so
// that the logging checks are the same code whether or not explanations
// exist: the throttled log, or the caller's lines, to which each message is
// appended instead.
struct CThrottledLog {};

class CExplanationLines {
 public:
  explicit CExplanationLines(std::vector<std::string>& vecLines) : m_pLines(&vecLines) {}
  std::vector<std::string>& Lines() const { return *m_pLines; }

 private:
  std::vector<std::string>* m_pLines;
};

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

template <typename Char, typename... Args>
void Give(LogFunction pfnLog, CThrottledLog, const char* szFormat,
          std::basic_string_view<Char> svText, Args... args) {
  LogThrottled(pfnLog, szFormat, svText, args...);
}

// The line that LogThrottled would log, formatted alike.
template <typename Char, typename... Args>
void Give(LogFunction, CExplanationLines lines, const char* szFormat,
          std::basic_string_view<Char> svText, Args... args) {
  std::string strWideFormat;
  const std::basic_string<Char> strText(svText.substr(0, svText.find(Char())));
  norv::FormatString(lines.Lines().emplace_back(), FormatFor(szFormat, strWideFormat, Char()),
                     strText.c_str(), args...);
}

}  // namespace validation_detail

// Gives a rejection to `messages`: logged with norv::LogErr if the throttle
// lets it through, or appended to the caller's lines. `szFormat` is the
// narrow format with "[%s]" for the text; in a wide twin the copy given says
// "[%S]". `args` are the message's int or 64-bit number.
template <typename Messages, typename Char, typename... Args>
void LogValidationError(Messages messages, const char* szFormat,
                        std::basic_string_view<Char> svText, Args... args) {
  validation_detail::Give(&norv::LogErr, messages, szFormat, svText, args...);
}

// As LogValidationError, at debug level.
template <typename Messages, typename Char>
void LogValidationNotice(Messages messages, const char* szFormat,
                         std::basic_string_view<Char> svText) {
  validation_detail::Give(&norv::LogDbg, messages, szFormat, svText);
}

// Gives the rejection, writes `nCode` to `nErrorCode` and returns false.
template <typename Messages, typename Char, typename... Args>
bool RejectWithCode(Messages messages, int& nErrorCode, int nCode, const char* szFormat,
                    std::basic_string_view<Char> svText, Args... args) {
  LogValidationError(messages, szFormat, svText, args...);
  nErrorCode = nCode;
  return false;
}

// Gives the rejection and returns false.
template <typename Messages, typename Char, typename... Args>
bool Reject(Messages messages, const char* szFormat, std::basic_string_view<Char> svText,
            Args... args) {
  LogValidationError(messages, szFormat, svText, args...);
  return false;
}

#endif  // VELLINEUTILS_VALIDATION_VALIDATION_MESSAGE_H_
