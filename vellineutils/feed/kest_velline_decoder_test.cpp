/*
 * Checks the insert decoder from outside, by feeding it whole messages through a recording
 * subclass and comparing the events it lists as text, such as "id:25" or "piece:10:XY". Tables
 * cover the message grammar with its length limits and the reading of values; single tests cover
 * log lines, a one-byte CSI, aborting, nested decodes and copies. Hooks that run after an event
 * let a test act on the decoder in the middle of a decode. The tests share one constant parser,
 * except the one that needs another dialect.
 */
#include "vellineutils/feed/kest_velline_decoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using namespace feed_testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Events = std::vector<std::string>;

// The values below are written for this parser's dialect: ESC [ as a two-byte CSI, b ending a
// repeat sequence and a backtick ending a position sequence.
const CVellineParser c_parser = MakeFeedParser();

// The nine expected events cover a plain value, an expanded run, two pieces kept in message order
// although 10 comes before 4, and an empty value that arrives as one zero byte.
TEST(CKestVellineDecoder, DecodesTheWorkedExample) {
  RecordingDecoder decoder;
  EXPECT_TRUE(decoder.Decode(c_strExample, c_parser));
  EXPECT_THAT(decoder.m_vecEvents, ElementsAre("id:25", "value:ABC", "id:30", "value:-----", "id:6",
                                               "piece:10:XY", "piece:4:Z", "id:7", "value:\\x00"));
}

// A false result can go with a filled event list, since events delivered before an error stand.
struct GrammarCase {
  const char* szName;
  std::string strMessage;
  bool bResult;
  Events vecEvents;
};

TEST(CKestVellineDecoder, FollowsTheMessageGrammarAndLimits) {
  // Each limit is tested with a pair of lengths, the last one allowed and the first one over it:
  // 31 and 32, 111 and 112, 479 and 480.
  const std::string str31(31, 'h'), str32(32, 'h');
  const std::string str111(111, 'i'), str112(112, 'i');
  const std::string str479(479, 'v'), str480(480, 'v');
  const std::string str300a(300, 'a'), str300b(300, 'b');
  // Some rows look alike but differ on purpose. 480 value bytes fail when another field follows,
  // yet pass when the message simply stops, because no RS or FS ever closes the value. Two parts
  // of 300 bytes around a US pass, since the US discards the first part and 300 is within 479. The
  // header of 31 has two US bytes that do not count towards its limit.
  const GrammarCase c_aCases[] = {
      {"empty message", "", true, {}},
      {"no GS", c_strRS + "1" + c_strUS + "x" + c_strFS, true, {}},
      {"prefix separators ignored",
       c_strRS + c_strUS + c_strFS + Message({{"1", "x"}}),
       true,
       {"id:1", "value:x"}},
      {"header of 31 with US",
       c_strGS + c_strUS + str31 + c_strUS + c_strRS + "1" + c_strUS + "x" + c_strFS,
       true,
       {"id:1", "value:x"}},
      {"header of 32", c_strGS + str32 + c_strRS + "1" + c_strUS + "x" + c_strFS, false, {}},
      {"header of 32 then US", c_strGS + str32 + c_strUS, false, {}},
      {"FS in header", c_strGS + "h" + c_strFS + c_strRS + "1" + c_strUS + c_strFS, false, {}},
      {"GS in header", c_strGS + "h" + c_strGS + c_strRS + "1" + c_strUS + c_strFS, false, {}},
      {"identifier of 111", Message({{str111, "x"}}), true, {"id:" + str111, "value:x"}},
      {"identifier of 112", Message({{str112, "x"}}), false, {}},
      {"empty identifier", Message({{"", "x"}}), true, {"id:", "value:x"}},
      {"RS in identifier", c_strGS + c_strRS + c_strRS, false, {}},
      {"FS in identifier", c_strGS + c_strRS + "1" + c_strFS, false, {}},
      {"GS in identifier", c_strGS + c_strRS + "1" + c_strGS, false, {}},
      {"value of 479", Message({{"1", str479}}), true, {"id:1", "value:" + str479}},
      {"value of 480", Message({{"1", str480}, {"2", "x"}}), false, {"id:1"}},
      {"value of 480 at the end", c_strGS + c_strRS + "1" + c_strUS + str480, true, {"id:1"}},
      {"limit counts from the last US",
       Message({{"1", str300a + c_strUS + str300b}}),
       true,
       {"id:1", "value:" + str300b}},
      {"US discards", Message({{"1", "AB" + c_strUS + "CD"}}), true, {"id:1", "value:CD"}},
      {"GS discards", Message({{"1", "AB" + c_strGS + "CD"}}), true, {"id:1", "value:CD"}},
      {"empty value", Message({{"1", ""}}), true, {"id:1", "value:\\x00"}},
      {"value made empty by US", Message({{"1", "AB" + c_strUS}}), true, {"id:1", "value:\\x00"}},
      {"no FS",
       c_strGS + c_strRS + "1" + c_strUS + "x" + c_strRS + "2" + c_strUS + "y",
       true,
       {"id:1", "value:x", "id:2"}},
      {"after FS ignored",
       Message({{"1", "x"}}) + c_strGS + c_strRS + "2" + c_strUS + "y" + c_strFS,
       true,
       {"id:1", "value:x"}},
      {"error in the third field",
       Message({{"1", "x"}, {"2", "y"}, {"3", str480 + "z"}}),
       false,
       {"id:1", "value:x", "id:2", "value:y", "id:3"}},
  };
  for (const GrammarCase& c : c_aCases) {
    RecordingDecoder decoder;
    EXPECT_EQ(decoder.Decode(c.strMessage, c_parser), c.bResult) << c.szName;
    EXPECT_EQ(decoder.m_vecEvents, c.vecEvents) << c.szName;
  }
}

// The length of 10 goes with a null pointer, so the test fails if the decoder trusts the length
// and reads.
TEST(CKestVellineDecoder, NullMessageIsEmpty) {
  RecordingDecoder decoder;
  EXPECT_TRUE(decoder.DecodeBytes(nullptr, 10, c_parser));
  EXPECT_THAT(decoder.m_vecEvents, IsEmpty());
}

struct ValueCase {
  const char* szName;
  std::string strValue;
  Events vecEvents;  // after the field's id event
};

TEST(CKestVellineDecoder, InterpretsValuesWithTheParser) {
  // A repeat count includes the byte before the sequence, so x with count 3 gives xxx. Three
  // digits make no sequence, and the bytes are copied as they stand. In the row with two pieces
  // the A is first expanded to AAAA and then cut out as piece 1, and the position 09 reads as 9.
  const ValueCase c_aCases[] = {
      {"repeats expanded", "x\x1b[3b!", {"value:xxx!"}},
      {"malformed sequences copied", "x\x1b[123b\x1b[", {"value:x\\x1b[123b\\x1b["}},
      {"pieces in message order",
       "\x1b[5`A\x1b[5`B\x1b[1`C",
       {"piece:5:A", "piece:5:B", "piece:1:C"}},
      {"pieces after expansion", "\x1b[1`A\x1b[4b\x1b[09`Z", {"piece:1:AAAA", "piece:9:Z"}},
      {"sequence after the start", "\x1b[x\x1b[7`Q", {"piece:7:Q"}},
      {"position sequence only", "\x1b[7`", {"empty"}},
      {"pieces without data", "\x1b[7`\x1b[8`", {"empty"}},
  };
  for (const ValueCase& c : c_aCases) {
    RecordingDecoder decoder;
    EXPECT_TRUE(decoder.Decode(Message({{"9", c.strValue}}), c_parser)) << c.szName;
    Events vecExpected = {"id:9"};
    vecExpected.insert(vecExpected.end(), c.vecEvents.begin(), c.vecEvents.end());
    EXPECT_EQ(decoder.m_vecEvents, vecExpected) << c.szName;
  }
}

// The recorder is created before the decode so that it catches the line. The value is a position
// sequence without data, which takes the default handler's path.
TEST(CKestVellineDecoder, EmptyPartialUpdateIsLoggedByDefault) {
  velline_testing::LogRecorder log;
  RecordingDecoder decoder;
  EXPECT_TRUE(decoder.Decode(Message({{"9", "\x1b[7`"}}), c_parser));
  EXPECT_THAT(log.Lines(), ElementsAre(velline_testing::Dbg("Empty partial update ignored")));
}

// The field gets its identifier and no value event, only an error line. Field 10 still arrives and
// the decode returns true, so one bad value does not end the message.
TEST(CKestVellineDecoder, PartialUpdateThatStartsWithPlainDataIsRejected) {
  velline_testing::LogRecorder log;
  RecordingDecoder decoder;
  EXPECT_TRUE(decoder.Decode(Message({{"9", "ab\x1b[5`d"}, {"10", "x"}}), c_parser));
  EXPECT_THAT(decoder.m_vecEvents, ElementsAre("id:9", "id:10", "value:x"));
  EXPECT_THAT(log.Lines(),
              ElementsAre(velline_testing::Err("Unable to decode partial update for field 9")));
}

TEST(CKestVellineDecoder, OneByteCSIFeed) {
  CVellineParser parser = feed_testing::MakeFeedParser();
  parser.SetUseTwoByteCSI(false);
  RecordingDecoder decoder;
  // The literals are split after \x9b because a hex escape takes in every hex digit that follows:
  // unsplit, the 1 and 2 of the position would become part of the escape. Field 3 holds a two-byte
  // sequence, which is plain data to this parser.
  EXPECT_TRUE(decoder.Decode(Message({{"1",
                                       "\x9b"
                                       "12`ABC\x9b"
                                       "4`XY"},
                                      {"2",
                                       "-\x9b"
                                       "3b"},
                                      {"3", "\x1b[5`"}}),
                             parser));
  EXPECT_THAT(decoder.m_vecEvents, ElementsAre("id:1", "piece:12:ABC", "piece:4:XY", "id:2",
                                               "value:---", "id:3", "value:\\x1b[5`"));
}

// ---- AbortParsing

TEST(CKestVellineDecoder, AbortFromOnFieldIdStopsEverything) {
  RecordingDecoder decoder;
  decoder.m_fnAfterEvent = [](RecordingDecoder& self) { self.AbortParsing(); };
  EXPECT_FALSE(decoder.Decode(c_strExample, c_parser));
  EXPECT_THAT(decoder.m_vecEvents, ElementsAre("id:25"));
}

// The abort comes between two pieces of one value. The piece at position 4 is dropped by the
// notify flag, and field 7 is not reached because logging is off and the loop stops.
TEST(CKestVellineDecoder, AbortDuringAPartialUpdateDropsTheRemainingPieces) {
  RecordingDecoder decoder;
  decoder.m_fnAfterEvent = [](RecordingDecoder& self) {
    if (self.m_vecEvents.back() == "piece:10:XY") self.AbortParsing();
  };
  EXPECT_FALSE(decoder.Decode(c_strExample, c_parser));
  EXPECT_THAT(decoder.m_vecEvents,
              ElementsAre("id:25", "value:ABC", "id:30", "value:-----", "id:6", "piece:10:XY"));
}

TEST(CKestVellineDecoder, EachDecodeStartsAfresh) {
  RecordingDecoder decoder;
  decoder.AbortParsing();  // outside a decode: no lasting effect
  // Ends inside an identifier, then fails inside a value.
  EXPECT_TRUE(decoder.Decode(c_strGS + c_strRS + "12", c_parser));
  // Field 1 is over the limit and closed by the next RS, so this decode ends in a fault. The
  // decodes after it must not inherit that.
  EXPECT_FALSE(decoder.Decode(Message({{"1", std::string(480, 'v')}, {"2", "x"}}), c_parser));
  decoder.m_fnAfterEvent = [](RecordingDecoder& self) { self.AbortParsing(); };
  EXPECT_FALSE(decoder.Decode(Message({{"3", "x"}}), c_parser));
  // Without removing the hook, the last decode would abort itself at its first event and prove
  // nothing about leftover state.
  decoder.m_fnAfterEvent = nullptr;
  decoder.m_vecEvents.clear();
  EXPECT_TRUE(decoder.Decode(c_strExample, c_parser));
  EXPECT_EQ(decoder.m_vecEvents.size(), 9u);
}

TEST(CKestVellineDecoder, DecodeStartedFromAnEventIsRefused) {
  RecordingDecoder decoder;
  bool bInner = true;
  // The inner decode is tried once, after the first event. bInner starts out true, so the check
  // for false also proves that the hook ran.
  decoder.m_fnAfterEvent = [&bInner](RecordingDecoder& self) {
    if (self.m_vecEvents.size() == 1) bInner = self.Decode(Message({{"99", "z"}}), c_parser);
  };
  EXPECT_TRUE(decoder.Decode(Message({{"1", "x"}, {"2", "y"}}), c_parser));
  EXPECT_FALSE(bInner);
  EXPECT_THAT(decoder.m_vecEvents, ElementsAre("id:1", "value:x", "id:2", "value:y"));
}

// ---- copies

TEST(CKestVellineDecoder, CopiesDeliverToThemselves) {
  RecordingDecoder original;
  original.EnableProtocolLogging(true);
  EXPECT_TRUE(original.Decode(Message({{"1", "x"}}), c_parser));
  RecordingDecoder copy(original);
  // The copy takes over the recorded events along with the decoder, so they are cleared to leave
  // only what the copy decodes itself.
  copy.m_vecEvents.clear();
  EXPECT_STREQ(copy.GetProtocolLogs(), "\r\n    1 = [x]");
  EXPECT_TRUE(copy.Decode(Message({{"2", "y"}}), c_parser));
  EXPECT_THAT(copy.m_vecEvents, ElementsAre("id:2", "value:y"));
  // If the copy still pointed at the original, "id:2" would turn up in this list.
  EXPECT_THAT(original.m_vecEvents, ElementsAre("id:1", "value:x"));
  EXPECT_STREQ(original.GetProtocolLogs(), "\r\n    1 = [x]");

  RecordingDecoder assigned;
  assigned = copy;
  assigned.m_vecEvents.clear();
  EXPECT_STREQ(assigned.GetProtocolLogs(), "\r\n    2 = [y]");
  // Assigning through a reference makes this a self-assignment, after which the log text must be
  // unchanged.
  const RecordingDecoder& same = assigned;
  assigned = same;
  EXPECT_STREQ(assigned.GetProtocolLogs(), "\r\n    2 = [y]");
  EXPECT_TRUE(assigned.Decode(Message({{"3", "z"}}), c_parser));
  EXPECT_THAT(assigned.m_vecEvents, ElementsAre("id:3", "value:z"));
  EXPECT_THAT(copy.m_vecEvents, ElementsAre("id:2", "value:y"));
}

}  // namespace
