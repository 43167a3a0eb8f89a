#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using namespace feed_testing;
using ::testing::ElementsAre;

// The expected logs depend on this parser taking 1B 5B as the CSI and ` as the position
// terminator.
const CVellineParser c_parser = MakeFeedParser();

TEST(ProtocolLog, WritesTheWorkedExample) {
  RecordingDecoder decoder;
  decoder.EnableProtocolLogging(true);
  EXPECT_TRUE(decoder.Decode(c_strExample, c_parser));
  EXPECT_EQ(std::string(decoder.GetProtocolLogs()), c_strExampleLog);
}

struct LogCase {
  const char* szName;
  // A std::string because some messages hold zero bytes, at which a plain C string would end.
  std::string strMessage;
  std::string strLog;
};

TEST(ProtocolLog, ValueParts) {
  velline_testing::LogRecorder log;  // keeps the decoder's error lines quiet
  // A field whose value fails still gets its line, with empty brackets, and the lines before it
  // stay; a failure in an identifier adds no line. A rejected partial update does not stop the
  // fields after it: 9 gives [] and 10 is still logged.
  const LogCase c_aCases[] = {
      {"no GS", c_strRS + "1" + c_strUS + "x" + c_strFS, ""},
      {"partial update without pieces", Message({{"9", "\x1b[7`"}}), "\r\n    9 = []"},
      {"error in the third value",
       Message({{"1", "x"}, {"2", "y"}, {"3", std::string(480, 'v') + "z"}}),
       "\r\n    1 = [x]\r\n    2 = [y]\r\n    3 = []"},
      {"error in an identifier", c_strGS + c_strRS + "1" + c_strUS + "x" + c_strRS + c_strRS,
       "\r\n    1 = [x]"},
      {"value starting with byte 0", Message({{"1", std::string("\0AB", 3)}}), "\r\n    1 = []"},
      {"zero byte inside a value", Message({{"1", std::string("A\0B", 3)}, {"2", "y"}}),
       "\r\n    1 = [A]\r\n    2 = [y]"},
      {"zero byte inside a piece", Message({{"1", std::string("\x1b[3`A\0B", 7)}}),
       "\r\n    1 = [3,[A]]"},
      {"message ends in a value", c_strGS + c_strRS + "1" + c_strUS + "x", "\r\n    1 = []"},
      {"rejected partial update", Message({{"9", "ab\x1b[5`d"}, {"10", "x"}}),
       "\r\n    9 = []\r\n    10 = [x]"},
      {"empty identifier", Message({{"", "x"}}), "\r\n     = [x]"},
      {"bytes after FS", Message({{"1", "x"}}) + c_strRS + "2" + c_strUS, "\r\n    1 = [x]"},
  };
  for (const LogCase& c : c_aCases) {
    RecordingDecoder decoder;
    decoder.EnableProtocolLogging(true);
    // The result is ignored because the table mixes complete and broken messages; only the log
    // counts here.
    decoder.Decode(c.strMessage, c_parser);
    EXPECT_EQ(std::string(decoder.GetProtocolLogs()), c.strLog) << c.szName;
  }
}

TEST(ProtocolLog, DisabledLoggingDoesNoWork) {
  RecordingDecoder decoder;
  EXPECT_STREQ(decoder.GetProtocolLogs(), "");
  EXPECT_TRUE(decoder.Decode(c_strExample, c_parser));
  EXPECT_STREQ(decoder.GetProtocolLogs(), "");
  // Field names are looked up only for the log, so none may be requested while it is off.
  EXPECT_EQ(decoder.m_nLookups, 0);
}

TEST(ProtocolLog, TextOfTheLastLoggedDecodeSurvivesDisabling) {
  RecordingDecoder decoder;
  decoder.EnableProtocolLogging(true);
  EXPECT_TRUE(decoder.Decode(c_strExample, c_parser));
  decoder.EnableProtocolLogging(false);
  EXPECT_STREQ(decoder.GetProtocolLogs(), "");
  // Decoded with logging off, so it must leave the stored text alone.
  EXPECT_TRUE(decoder.Decode(Message({{"1", "x"}}), c_parser));
  decoder.EnableProtocolLogging(true);
  EXPECT_EQ(std::string(decoder.GetProtocolLogs()), c_strExampleLog);
  // A new logged decode replaces the old text instead of adding to it.
  EXPECT_TRUE(decoder.Decode(Message({{"1", "x"}}), c_parser));
  EXPECT_STREQ(decoder.GetProtocolLogs(), "\r\n    1 = [x]");
}

TEST(ProtocolLog, AbortKeepsLoggingToTheEnd) {
  RecordingDecoder decoder;
  decoder.EnableProtocolLogging(true);
  // Aborts from inside the first event, so no later event is recorded.
  decoder.m_fnAfterEvent = [](RecordingDecoder& self) { self.AbortParsing(); };
  EXPECT_FALSE(decoder.Decode(c_strExample, c_parser));
  EXPECT_THAT(decoder.m_vecEvents, ElementsAre("id:25"));
  EXPECT_EQ(std::string(decoder.GetProtocolLogs()), c_strExampleLog);
  // All four lookups still happen, although the events stopped after the first.
  EXPECT_EQ(decoder.m_nLookups, 4);
}

TEST(ProtocolLog, NamesFieldsThroughLookupFieldName) {
  RecordingDecoder decoder;
  decoder.EnableProtocolLogging(true);
  decoder.m_fnName = [](const std::string& strId) { return "F" + strId; };
  EXPECT_TRUE(decoder.Decode(Message({{"1", "x"}, {"22", "\x1b[5`y"}}), c_parser));
  // A piece is logged as its position and then its data in brackets: CSI 5 ` y becomes [5,[y]].
  EXPECT_STREQ(decoder.GetProtocolLogs(), "\r\n    F1 = [x]\r\n    F22 = [5,[y]]");
  EXPECT_EQ(decoder.m_nLookups, 2);
}

TEST(ProtocolLog, GrowsPastItsReservation) {
  RecordingDecoder decoder;
  decoder.EnableProtocolLogging(true);
  std::vector<std::pair<std::string, std::string>> vecFields;
  std::string strExpected;
  for (int n = 0; n < 20; ++n) {
    // 479 bytes still fit in a value, whereas the 481 in ValueParts are an error. The 20 lines
    // come to 9830 characters.
    vecFields.push_back({std::to_string(n), std::string(479, static_cast<char>('a' + n))});
    strExpected += "\r\n    " + vecFields.back().first + " = [" + vecFields.back().second + "]";
  }
  EXPECT_TRUE(decoder.Decode(Message(vecFields), c_parser));
  EXPECT_EQ(std::string(decoder.GetProtocolLogs()), strExpected);
}

}  // namespace
