#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/validation/validation_message.h"

namespace {

using velline_testing::LogLine;

TEST(ToWideFormat, ReplacesEveryNarrowStringConversion) {
  std::string strFormat = "[%s] %d %s%s %S %I64d";
  ToWideFormat(strFormat);
  EXPECT_EQ(strFormat, "[%S] %d %S%S %S %I64d");
}

// A wide text is logged as UTF-8, so the narrow twin given the same UTF-8
// bytes logs the same line. A character beyond 16 bits is one code point
// whatever the width of wchar_t (a surrogate pair where it is 16-bit).
TEST(WideMessage, PrintsTheTextAsUtf8) {
  velline_testing::LogRecorder recorder;
  EXPECT_FALSE(IsValidEnumerated(std::wstring(L"\u00e9\u20ac\U0001F600")));
  EXPECT_FALSE(IsValidEnumerated(std::string("\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80")));
  const LogLine line = velline_testing::Err(
      "[\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80] is an invalid enumeration value - value must be "
      "integer");
  EXPECT_EQ(recorder.Lines(), (std::vector<LogLine>{line, line}));
}

TEST(WideMessage, ShowsTheTextUpToAnEmbeddedNul) {
  velline_testing::LogRecorder recorder;
  int nCode = 0;
  EXPECT_FALSE(IsValidInteger(std::wstring(L"12\0x", 4), nCode));
  EXPECT_EQ(nCode, 408);
  EXPECT_EQ(recorder.Lines(), std::vector<LogLine>{velline_testing::Err(
                                  "[12] is an invalid integer - not a valid number.")});
}

}  // namespace
