#include <gtest/gtest.h>

#include <string>

#include "vellineutils/feed/protocol_log.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using namespace protocol_log;

// The decoder's log of a message, written from the fields it holds.
TEST(ProtocolLogTextTest, WritesTheDecodersLogOfTheWorkedExample) {
  std::string strLog;
  AppendFieldName(strLog, "25");
  AppendValue(strLog, "ABC");
  AppendFieldName(strLog, "30");
  AppendValue(strLog, "-----");
  AppendFieldName(strLog, "6");
  AppendPiece(strLog, 10, "XY");
  AppendPiece(strLog, 4, "Z");
  AppendFieldName(strLog, "7");
  AppendValue(strLog, std::string(1, '\0'));
  EXPECT_EQ(strLog, feed_testing::c_strExampleLog);
}

TEST(ProtocolLogTextTest, ShowsEachTextUpToItsFirstZeroByte) {
  struct {
    const char* szName;
    void (*fnAppend)(std::string&);
    const char* szText;
  } const aCases[] = {
      {"name", [](std::string& s) { AppendFieldName(s, std::string("BI\0D", 4)); },
       "\r\n    BI = "},
      {"value", [](std::string& s) { AppendValue(s, std::string("ab\0cd", 5)); }, "[ab]"},
      {"value starting with 0", [](std::string& s) { AppendValue(s, std::string("\0x", 2)); },
       "[]"},
      {"piece", [](std::string& s) { AppendPiece(s, 0, std::string("x\0y", 3)); }, "[0,[x]]"},
      {"piece at 99", [](std::string& s) { AppendPiece(s, 99, ""); }, "[99,[]]"},
      {"no value", [](std::string& s) { AppendNoValue(s); }, "[]"},
  };
  for (const auto& c : aCases) {
    std::string strLog = "before";
    c.fnAppend(strLog);
    EXPECT_EQ(strLog, std::string("before") + c.szText) << c.szName;
  }
}

}  // namespace
