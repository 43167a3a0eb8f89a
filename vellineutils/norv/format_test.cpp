#include "vellineutils/norv/format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "vellineutils/norv/log.h"
#include "vellineutils/testing/log_recorder.h"

namespace {

using velline_testing::Dbg;
using velline_testing::Err;
using velline_testing::LogRecorder;
using velline_testing::Warn;

std::string Format(const char* szFormat, ...) {
  std::string strOut;
  va_list args;
  va_start(args, szFormat);
  norv::AppendFormatV(strOut, szFormat, args);
  va_end(args);
  return strOut;
}

TEST(FormatTest, ConversionsThatTheLibraryUses) {
  EXPECT_EQ(Format("[%s] is %d", "x", -7), "[x] is -7");
  // 34359738368 is 2^35, so keeping only its low 32 bits would print 0.
  EXPECT_EQ(Format("[%I64d]", std::int64_t(34359738368)), "[34359738368]");
  // The minimum has no positive counterpart in 64 bits, so it cannot be printed by simply negating
  // it first.
  EXPECT_EQ(Format("%I64d", std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Format("[%Iu,[%s]]", std::size_t(10), "XY"), "[10,[XY]]");
  // Read as a signed 32-bit int, 4000000000 would print as -294967296.
  EXPECT_EQ(Format("%u%c%%", 4000000000u, 'z'), "4000000000z%");
  EXPECT_EQ(Format("minute%s", ""), "minute");
}

TEST(FormatTest, UnknownConversionsAreCopiedWithoutConsumingArguments) {
  // "%q" takes no argument, so the 5 is still there for "%d"; the lone "%" at the end is copied.
  EXPECT_EQ(Format("%q %d %", 5), "%q 5 %");
  EXPECT_EQ(Format("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(FormatTest, ValuesAreNeverFormatsAndNeverTruncated) {
  const std::string strLong(100000, 'a');
  EXPECT_EQ(Format("[%s]", (strLong + "%d%s").c_str()), "[" + strLong + "%d%s]");
}

TEST(FormatTest, WideTextIsPrintedAsUtf8) {
  EXPECT_EQ(Format("[%S]", L"ab"), "[ab]");
  EXPECT_EQ(Format("%S", L"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC");
  const wchar_t awchPair[] = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), 0};
  // A surrogate pair is one character at either width of wchar_t.
  EXPECT_EQ(Format("%S", awchPair), "\xF0\x9F\x98\x80");
  if (sizeof(wchar_t) == 4) {
    const wchar_t awchEmoji[] = {static_cast<wchar_t>(0x1F600), 0};
    EXPECT_EQ(Format("%S", awchEmoji), "\xF0\x9F\x98\x80");
  }
  const wchar_t awchLoneSurrogate[] = {static_cast<wchar_t>(0xD800), L'x', 0};
  EXPECT_EQ(Format("%S", awchLoneSurrogate), "\xEF\xBF\xBDx");
  const wchar_t awchLoneLowThenHigh[] = {static_cast<wchar_t>(0xDE00), static_cast<wchar_t>(0xD83D),
                                         0};
  EXPECT_EQ(Format("%S", awchLoneLowThenHigh), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(FormatTest, FormatStringReplacesTheContents) {
  std::string strOut = "old";
  norv::FormatString(strOut, "[%Iu,[%s]]", std::size_t(4), "Z");
  EXPECT_EQ(strOut, "[4,[Z]]");
}

TEST(LogTest, EachLevelReachesTheSinkAsOneLine) {
  LogRecorder recorder;
  norv::LogErr("e %d", 1);
  norv::LogWarn("w %s", "x");
  norv::LogDbg("d");
  EXPECT_EQ(recorder.Lines(),
            (std::vector<velline_testing::LogLine>{Err("e 1"), Warn("w x"), Dbg("d")}));
}

TEST(LogTest, ASinkThatThrowsDoesNotReachTheCaller) {
  norv::SetLogSink([](norv::ELogLevel, const std::string&) { throw std::runtime_error("sink"); });
  EXPECT_NO_THROW(norv::LogErr("x"));
  // Puts the default sink back, so that later lines do not reach the throwing one.
  norv::SetLogSink(norv::LogSink());
}

}  // namespace
