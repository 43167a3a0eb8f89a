// Test helper: runs a check on the narrow and the wide form of the same
// characters and captures what each gives (result, code, log lines).
#ifndef VELLINEUTILS_TESTING_VALIDATION_TEST_SUPPORT_H_
#define VELLINEUTILS_TESTING_VALIDATION_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vellineutils/testing/log_recorder.h"

namespace validation_testing {

// The code a check finds before it runs; a check that leaves the code alone
// returns it unchanged.
const int c_nUntouched = 999;

struct Verdict {
  bool bValid;
  int nCode;
  std::vector<velline_testing::LogLine> lines;

  bool operator==(const Verdict& other) const {
    return bValid == other.bValid && nCode == other.nCode && lines == other.lines;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Verdict& verdict) {
  os << (verdict.bValid ? "valid" : "invalid") << ", code " << verdict.nCode << ", lines {";
  for (const velline_testing::LogLine& line : verdict.lines) os << " " << line;
  return os << " }";
}

// Each byte becomes the wide character of the same value.
inline std::wstring Widen(const std::string& strText) {
  std::wstring wstrText;
  for (char ch : strText) wstrText += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  return wstrText;
}

// `check(text, nErrorCode)` returns the verdict; the code starts at
// c_nUntouched.
template <typename Check, typename String>
Verdict Judge(Check check, const String& strText) {
  velline_testing::LogRecorder recorder;
  int nCode = c_nUntouched;
  const bool bValid = check(strText, nCode);
  return {bValid, nCode, recorder.Lines()};
}

// One row of a table: a text (ASCII, so that both twins print it alike) and
// the verdict that both twins must give.
struct Case {
  std::string strName;
  std::string strText;
  Verdict expected;
};

inline std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "\"" << c.strText << "\"";
}

inline std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.strName; }

template <typename Check>
void ExpectBothTwins(Check check, const Case& c) {
  EXPECT_EQ(Judge(check, c.strText), c.expected) << "narrow";
  EXPECT_EQ(Judge(check, Widen(c.strText)), c.expected) << "wide";
}

inline Verdict Valid() { return {true, c_nUntouched, {}}; }

inline Verdict Invalid(int nCode, const std::string& strMessage) {
  return {false, nCode, {velline_testing::Err(strMessage)}};
}

inline Verdict Invalid(const std::string& strMessage) { return Invalid(c_nUntouched, strMessage); }

}  // namespace validation_testing

#endif  // VELLINEUTILS_TESTING_VALIDATION_TEST_SUPPORT_H_
