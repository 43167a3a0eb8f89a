// Faults that fuzzing found in the insert decoder, each kept as a test.
#include <gtest/gtest.h>

#include <string>

#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using namespace feed_testing;

// A zero byte in an identifier, or in the name that LookupFieldName gives
// for it, used to end the zero-terminated log there, losing every later
// field line. The name now shows up to its zero byte, as values do.
TEST(ProtocolLogRegression, ZeroByteInANameKeepsTheRestOfTheLog) {
  const CVellineParser parser = MakeFeedParser();
  const std::string strMessage = Message({{std::string("A\0B", 3), "X"}, {"7", "Y"}});
  const std::string strLog = "\r\n    A = [X]\r\n    7 = [Y]";

  RecordingDecoder decoder;
  decoder.EnableProtocolLogging(true);
  EXPECT_TRUE(decoder.Decode(strMessage, parser));
  EXPECT_EQ(std::string(decoder.GetProtocolLogs()), strLog);

  RecordingDecoder named;
  named.m_fnName = [](const std::string& strId) {
    return strId == "7" ? strId : std::string("A\0C", 3);
  };
  named.EnableProtocolLogging(true);
  EXPECT_TRUE(named.Decode(strMessage, parser));
  EXPECT_EQ(std::string(named.GetProtocolLogs()), strLog);
}

}  // namespace
