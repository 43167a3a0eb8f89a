/*
 * Tests for the encoder, each building insert messages and comparing them byte for byte with
 * expected text, decoding them again, or both. The table tests pin down compression, limits and
 * refusal reasons; refused calls are followed by further calls on the same encoder, which shows
 * that the message and its state are unchanged. Two randomized tests at the end draw fields and
 * dialects from one generator: the first sends them through the round-trip check, the second reads
 * finished messages with the pull reader and writes them again. Helpers report a failure as text,
 * so an empty string means success.
 */
#include "vellineutils/feed/kest_velline_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vellineutils/feed/field_value.h"
#include "vellineutils/feed/insert_reader.h"
#include "vellineutils/norv/log_sink.h"
#include "vellineutils/testing/encoder_round_trip.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using namespace feed_testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
// The short alias also reaches the nested names, as in E::eNoField and E::PartialUpdatePiece.
typedef CKestVellineEncoder E;

// The feed dialect of the decoder's tests: CSI 1B 5B (or 9B), P '`', R 'b'.
const DialectBytes c_twoByte = {0x9B, 0x1B, 0x5B, 0x60, 0x62, true};
// Only the last member differs from the dialect above: false makes the CSI the single byte 9B,
// while the pair 1B 5B goes unused. Running the same value through both shows what the CSI form
// alone changes.
const DialectBytes c_oneByte = {0x9B, 0x1B, 0x5B, 0x60, 0x62, false};

// Leaves bPartial as a new FieldSpec has it, so the tests rely on that default meaning a full
// value.
FieldSpec Value(const std::string& strId, const std::string& strValue) {
  FieldSpec field;
  field.strId = strId;
  field.strValue = strValue;
  return field;
}

// The pieces keep the order given here, since the encoder writes them in that order and does not
// sort by position. An empty list stands for an empty partial update, not for an empty value.
FieldSpec Pieces(const std::string& strId,
                 const std::vector<std::pair<std::uint32_t, std::string>>& vecPieces) {
  FieldSpec field;
  field.strId = strId;
  field.bPartial = true;
  field.vecPieces = vecPieces;
  return field;
}

// Checks that every call is accepted and returns the finished message as a copy, because the
// encoder and its buffer end with this function. The checks are EXPECT rather than ASSERT, as
// ASSERT can only be used in functions returning void. A refused field therefore still leaves a
// message, only without that field.
std::string Encoded(const DialectBytes& dialect, const std::vector<FieldSpec>& vecFields,
                    bool bCompress = true) {
  E encoder(dialect.Parser());
  encoder.SetCompression(bCompress);
  EXPECT_TRUE(encoder.BeginInsert("ITEM"));
  for (const FieldSpec& field : vecFields) EXPECT_TRUE(AddField(encoder, field)) << field.strId;
  EXPECT_TRUE(encoder.EndInsert());
  return std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength());
}

// Uses a fresh encoder, so compression is on. A test that needs another setting has to call
// CheckRoundTrip with its own encoder.
std::string RoundTrip(const DialectBytes& dialect, const std::vector<FieldSpec>& vecFields) {
  E encoder(dialect.Parser());
  return CheckRoundTrip(encoder, dialect, "ITEM", vecFields);
}

// Position 10 is written before position 4, which shows that the given order is kept, with one
// digit or two as the number needs. The last field has an empty value, so its US is followed
// directly by FS.
TEST(CKestVellineEncoder, WritesTheDecodersWorkedExample) {
  const std::vector<FieldSpec> vecFields = {Value("25", "ABC"), Value("30", "-----"),
                                            Pieces("6", {{10, "XY"}, {4, "Z"}}), Value("7", "")};
  // Five hyphens cost as much plainly as compressed, so they stay plain.
  EXPECT_EQ(Encoded(c_twoByte, vecFields), c_strGS + "ITEM" + c_strRS + "25" + c_strUS + "ABC" +
                                               c_strRS + "30" + c_strUS + "-----" + c_strRS + "6" +
                                               c_strUS + "\x1b[10`XY\x1b[4`Z" + c_strRS + "7" +
                                               c_strUS + c_strFS);
  // The comparison above fixes the written bytes; this one checks that the same fields come back
  // from them.
  EXPECT_EQ(RoundTrip(c_twoByte, vecFields), "");
}

// A text view is written as its bytes: the same message, and the same
// refusal, as the pointer and length give.
TEST(CKestVellineEncoder, ATextViewIsWrittenAsItsBytes) {
  // Accepted and refused values are mixed on purpose. The length 3 is needed for the text with a
  // zero byte, which would otherwise end after the a. The 480 q's exceed 479 bytes only when
  // plain: compressed they are runs of 99, 99, 99, 99 and 84, six bytes each, 30 in all, and so
  // are accepted.
  const std::string c_values[] = {"ABC",
                                  "",
                                  std::string("a\0b", 3),
                                  "xxxxxxxxxx",
                                  "1\x1e"
                                  "2",
                                  "\x1b[5`X",
                                  std::string(480, 'q')};
  for (const std::string& strValue : c_values) {
    // Two encoders with the same start receive the value in the two forms, so that a difference in
    // result, refusal or message can only come from the overload used.
    E byBytes(c_twoByte.Parser());
    E byView(c_twoByte.Parser());
    ASSERT_TRUE(byBytes.BeginInsert("H") && byView.BeginInsert("H"));
    const bool bAccepted =
        byBytes.AddFieldValue("F", reinterpret_cast<const unsigned char*>(strValue.data()),
                              static_cast<std::uint32_t>(strValue.size()));
    EXPECT_EQ(byView.AddFieldValue("F", std::string_view(strValue)), bAccepted) << strValue;
    EXPECT_EQ(byView.GetRefusal(), byBytes.GetRefusal()) << strValue;
    EXPECT_EQ(std::string(byView.GetData(), byView.GetData() + byView.GetLength()),
              std::string(byBytes.GetData(), byBytes.GetData() + byBytes.GetLength()));
  }
}

TEST(CKestVellineEncoder, CompressesRunsWhereThatIsShorter) {
  // The CSI here is the digit 0, so a written CSI can be mistaken for part of a count, and a count
  // for a CSI. This is the dialect in which runs of the CSI byte need two-digit counts.
  const DialectBytes c_digitCSI = {'0', 0x1B, 0x5B, 0x60, 0x62, false};
  // strWritten is the value exactly as it stands between US and FS. With a two-byte CSI and a
  // one-digit count a repeat sequence costs five bytes including the repeated byte, so a run of
  // six is the first to gain; with a one-byte CSI it costs four and a run of five gains.
  struct Case {
    const char* szName;
    DialectBytes dialect;
    std::string strValue;
    std::string strWritten;
  } const c_aCases[] = {
      {"a row of spaces", c_twoByte, std::string(64, ' '), " \x1b[64b"},
      {"one-byte CSI", c_oneByte, std::string(64, ' '),
       " \x9b"
       "64b"},
      {"six bytes, two-byte CSI: no gain", c_twoByte,
       "AAAAAA"
       "B",
       "A\x1b[6bB"},
      {"five bytes, two-byte CSI: as long", c_twoByte, "AAAAA", "AAAAA"},
      {"five bytes, one-byte CSI", c_oneByte, "AAAAA",
       "A\x9b"
       "5b"},
      {"150 bytes split after 99", c_twoByte, std::string(150, 'c'), "c\x1b[99bc\x1b[51b"},
      {"a remainder too short to compress", c_twoByte, std::string(101, 'c') + "d", "c\x1b[99bccd"},
      {"runs between data", c_twoByte, "x" + std::string(20, '-') + "y" + std::string(12, '0'),
       "x-\x1b[20by0\x1b[12b"},
      // Runs are compressed only where each repeat sequence reads back.
      // Each count of the CSI's own byte has two digits: 0 0 7 b would read
      // as a count of 7 of the byte before it.
      {"700 bytes of a digit CSI", c_digitCSI, std::string(700, '0'),
       [] {
         // Seven sequences of 99 cover 693 of the 700 bytes, and the remaining 7 are written as
         // 0007b. Each group reads as the byte 0, the CSI 0, two count digits and the terminator.
         std::string str;
         for (int k = 0; k < 7; ++k) str += "0099b";
         return str + "0007b";
       }()},
      {"106 bytes of a digit CSI", c_digitCSI, std::string(106, '0'), "0099b0007b"},
      {"a digit CSI, another byte", c_digitCSI, "x" + std::string(7, 'A'), "xA07b"},
      {"P and R equal",
       {0x9B, 0x0A, 0xFF, 0xFF, 0xFF, true},
       std::string(7, '\xff'),
       std::string(7, '\xff')},
      {"R a digit",
       {0x9B, 0x1B, 0x5B, 0x60, '0', false},
       std::string(99, 'x'),
       std::string(99, 'x')},
      {"P a digit",
       {0x9B, 0x1B, 0x5B, '7', 0x62, false},
       std::string(20, 'x'),
       std::string(20, 'x')},
      {"R the CSI",
       {0x9B, 0x1B, 0x5B, 0x60, 0x9B, false},
       std::string(20, 'x'),
       std::string(20, 'x')},
      {"P the CSI",
       {0xFF, 0x1B, 0x5B, 0xFF, 0x62, false},
       std::string(20, '5'),
       std::string(20, '5')},
      {"a two-byte CSI of equal bytes, its byte",
       {0x9B, 0x27, 0x27, 0x60, 0x62, true},
       std::string(20, '\'') + std::string(20, 'x'),
       std::string(20, '\'') + "x''20b"},
  };
  for (const Case& c : c_aCases) {
    // Three checks on one value: the length predicted without writing, the bytes written, and the
    // fields decoded from them. The first two must agree because EncodedDataLength promises the
    // length of exactly what an accepted call writes.
    const E encoder(c.dialect.Parser());
    EXPECT_EQ(encoder.EncodedDataLength(Bytes(c.strValue), std::uint32_t(c.strValue.size())),
              c.strWritten.size())
        << c.szName;
    const std::string strMessage = Encoded(c.dialect, {Value("1", c.strValue)});
    EXPECT_EQ(strMessage, c_strGS + "ITEM" + c_strRS + "1" + c_strUS + c.strWritten + c_strFS)
        << c.szName;
    EXPECT_EQ(RoundTrip(c.dialect, {Value("1", c.strValue)}), "") << c.szName;
  }
}

TEST(CKestVellineEncoder, CompressionCarriesLongValuesAndCanBeSwitchedOff) {
  // Each run of 300 is written as three sequences of 99, six bytes each, and three plain bytes, 21
  // in all. The value thus takes 42 bytes, and with GS, RS, the identifier and US the message has
  // 46, under the 50 checked below.
  const std::string strLong = std::string(300, 'a') + std::string(300, 'b');
  E encoder(c_twoByte.Parser());
  ASSERT_TRUE(encoder.BeginInsert(""));
  EXPECT_TRUE(encoder.AddFieldValue("1", Bytes(strLong), 600));
  EXPECT_LT(encoder.GetLength(), 50u);
  // The setting applies to later fields only, so field 1 stays compressed in the same message. The
  // same 600 bytes are now counted plain and exceed 479.
  encoder.SetCompression(false);
  EXPECT_FALSE(encoder.AddFieldValue("2", Bytes(strLong), 600));
  EXPECT_EQ(encoder.GetRefusal(), E::eValueTooLong);
  const std::string strRow(64, ' ');
  EXPECT_TRUE(encoder.AddFieldValue("3", Bytes(strRow), 64));
  EXPECT_TRUE(encoder.EndInsert());
  // The refused field 2 must leave no trace: the decoder sees field 1 followed directly by field
  // 3, and both values in full although one was compressed and the other was not.
  RecordingDecoder decoder;
  ASSERT_TRUE(decoder.DecodeBytes(encoder.GetData(), encoder.GetLength(), c_twoByte.Parser()));
  EXPECT_THAT(decoder.m_vecEvents,
              ElementsAre("id:1", "value:" + strLong, "id:3", "value:" + strRow));
  EXPECT_EQ(Encoded(c_twoByte, {Value("3", strRow)}, false),
            c_strGS + "ITEM" + c_strRS + "3" + c_strUS + strRow + c_strFS);
}

// One field that must be refused, with the setting it is tried under. szText needs to be only a
// part of the refusal text, so a case can check the words that matter to it.
struct RefusalCase {
  const char* szName;
  DialectBytes dialect;
  bool bCompress;
  FieldSpec field;
  E::ERefusal eRefusal;
  const char* szText;
};

TEST(CKestVellineEncoder, RefusesWhatTheFormatCannotCarry) {
  // Several cases sit just past a limit. The pieces of 480 are 476 data bytes and the four bytes
  // of CSI 1 P. The 10000 zeros are 101 sequences of 99, five bytes each, and one plain zero: 505
  // + 1 = 506.
  const RefusalCase c_aCases[] = {
      {"RS in an identifier", c_twoByte, true,
       Value("2\x1e"
             "5",
             "x"),
       E::eSeparatorInFieldId,
       "the identifier of field \"2\\x1E5\" holds the separator byte 0x1E at offset 1"},
      {"identifier of 112", c_twoByte, true, Value(std::string(112, 'i'), "x"), E::eFieldIdTooLong,
       "has 112 bytes, over the 111"},
      {"US in a value", c_twoByte, true,
       Value("25",
             "ab\x1f"
             "c"),
       E::eSeparatorInValue, "field \"25\": the value holds the separator byte 0x1F at offset 2"},
      {"FS in a piece", c_twoByte, true, Pieces("6", {{1, "a"}, {2, "\x1c"}}), E::eSeparatorInValue,
       "field \"6\": piece 2 (position 2) holds the separator byte 0x1C"},
      {"CSI d P in a full value", c_twoByte, true, Value("25", "price \x1b[5`"),
       E::eValueReadAsPartialUpdate, "field \"25\": the value holds a position sequence"},
      {"CSI d d P, one-byte form", c_oneByte, true,
       Value("25",
             "\x9b"
             "12`x"),
       E::eValueReadAsPartialUpdate, "read as a partial update"},
      {"repeat sequence in a full value", c_twoByte, true, Value("25", "x\x1b[5b"),
       E::eSequenceInData,
       "field \"25\": the value holds a repeat sequence that would be expanded"},
      {"a CSI in piece data, two-byte form", c_twoByte, true, Pieces("6", {{1, "a\x1b[b"}}),
       E::eSequenceInData, "field \"6\": piece 1 (position 1) holds a control sequence"},
      {"a position sequence in a middle piece, one-byte form", c_oneByte, true,
       Pieces("6", {{1, "a"},
                    {3,
                     "b\x9b"
                     "4`"},
                    {9, "c"}}),
       E::eSequenceInData, "piece 2"},
      {"value of 480 uncompressed", c_twoByte, false, Value("25", std::string(480, 'v')),
       E::eValueTooLong, "field \"25\": the value takes 480 bytes as written, over the 479"},
      {"value that compresses to 480", c_oneByte, true,
       Value("25",
             [] {
               // The letters alternate so that the runs stay five bytes long instead of merging.
               // With the one-byte CSI each run takes four bytes, and 120 of them make 480, one
               // over the limit even though 600 bytes were compressed.
               std::string str;
               for (int k = 0; k < 120; ++k) str += std::string(5, char('A' + k % 2));
               return str;
             }()),
       E::eValueTooLong, "takes 480 bytes"},
      {"pieces of 480", c_twoByte, false, Pieces("6", {{1, std::string(476, 'p')}}),
       E::eValueTooLong, "the pieces take 480 bytes"},
      {"position 100", c_twoByte, true, Pieces("6", {{99, "a"}, {100, "b"}}),
       E::ePositionOutOfRange, "field \"6\": piece 2 (position 100) is over the position 99"},
      {"a piece without data", c_twoByte, true, Pieces("6", {{3, ""}}), E::eEmptyPiece,
       "piece 1 (position 3) has no data"},
      {"terminators alike",
       {0x9B, 0x1B, 0x5B, 0x60, 0x60, true},
       true,
       Pieces("6", {{1, "a"}, {2, "b"}}),
       E::eDialectCannotCarry,
       "the control bytes of the dialect cannot carry a partial update"},
      {"a digit terminator",
       {0x9B, 0x1B, 0x5B, '7', 0x62, false},
       true,
       Pieces("6", {{1, "7"}}),
       E::eDialectCannotCarry,
       "cannot carry"},
      // The CSI byte in the data, not the dialect, keeps these from reading back.
      {"a CSI equal to P in piece data",
       {0xFF, 0x1B, 0x5B, 0xFF, 0x62, false},
       true,
       Pieces("6", {{5, "\x41\xff\x31"}, {9, "\x5a"}}),
       E::eSequenceInData,
       "field \"6\": piece 1 (position 5) holds a control sequence"},
      {"a digit CSI: a run of it too long even compressed",
       {'0', 0x1B, 0x5B, 0x60, 0x62, false},
       true,
       Value("25", std::string(10000, '0')),
       E::eValueTooLong,
       "the value takes 506 bytes as written, over the 479"},
  };
  for (const RefusalCase& c : c_aCases) {
    E encoder(c.dialect.Parser());
    encoder.SetCompression(c.bCompress);
    ASSERT_TRUE(encoder.BeginInsert("ITEM"));
    // This field gives the message content that a refusal could damage, and it lets EndInsert
    // succeed below, which it would not do without a field.
    ASSERT_TRUE(encoder.AddFieldValue("1", Bytes("kept"), 4));
    const std::string strBefore(encoder.GetData(), encoder.GetData() + encoder.GetLength());
    EXPECT_FALSE(AddField(encoder, c.field)) << c.szName;
    EXPECT_EQ(encoder.GetRefusal(), c.eRefusal) << c.szName;
    EXPECT_THAT(encoder.GetRefusalText(), HasSubstr(c.szText)) << c.szName;
    // Judges the reason from the field and the dialect, independently of the reason listed in the
    // table.
    EXPECT_TRUE(IsDueRefusal(encoder.GetRefusal(), c.field, c.dialect)) << c.szName;
    // The message goes on as it was.
    EXPECT_EQ(std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength()), strBefore)
        << c.szName;
    // The accepted call also has to clear the reason and the text left by the refusal, which the
    // next two checks confirm.
    EXPECT_TRUE(encoder.EndInsert()) << c.szName;
    EXPECT_EQ(encoder.GetRefusal(), E::eNone);
    EXPECT_STREQ(encoder.GetRefusalText(), "");
  }
}

TEST(CKestVellineEncoder, ARefusedCallChangesNothing) {
  // The point a message has reached when the refused call comes. What may follow depends on it: a
  // field is accepted in the first two states and refused in the last.
  enum EBefore { eFieldAdded, eNoFieldYet, eEnded };
  struct Case {
    const char* szName;
    EBefore eBefore;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    bool (*pCall)(E&);
    E::ERefusal eRefusal;
  } const c_aCases[] = {
      {"a header too long", eFieldAdded,
       [](E& encoder) { return encoder.BeginInsert(std::string(32, 'h')); }, E::eHeaderTooLong},
      {"a separator in the header", eFieldAdded,
       [](E& encoder) { return encoder.BeginInsert("I\x1dT"); }, E::eSeparatorInHeader},
      {"a header too long, after the end", eEnded,
       [](E& encoder) { return encoder.BeginInsert(std::string(40, 'h')); }, E::eHeaderTooLong},
      {"a bad value", eFieldAdded,
       [](E& encoder) { return encoder.AddFieldValue("G", Bytes("\x1e"), 1); },
       E::eSeparatorInValue},
      {"an end without a field", eNoFieldYet, [](E& encoder) { return encoder.EndInsert(); },
       E::eNoField},
      {"a field after the end", eEnded,
       [](E& encoder) { return encoder.AddFieldValue("G", Bytes("d"), 1); }, E::eNoInsertBegun},
      {"a second end", eEnded, [](E& encoder) { return encoder.EndInsert(); }, E::eNoInsertBegun},
  };
  for (const Case& c : c_aCases) {
    E encoder(c_twoByte.Parser());
    // The header cases try to begin a new message over this one. Since BeginInsert discards the
    // old message only when it accepts the header, OLD and its content must still be there
    // afterwards.
    ASSERT_TRUE(encoder.BeginInsert("OLD"));
    if (c.eBefore != eNoFieldYet) {
      ASSERT_TRUE(encoder.AddFieldValue("F", Bytes("abc"), 3));
    }
    if (c.eBefore == eEnded) {
      ASSERT_TRUE(encoder.EndInsert());
    }
    // Taken as a copy, because the pointer from GetData is valid only until the next non-const
    // call.
    const std::string strBefore(encoder.GetData(), encoder.GetData() + encoder.GetLength());
    EXPECT_FALSE(c.pCall(encoder)) << c.szName;
    EXPECT_EQ(encoder.GetRefusal(), c.eRefusal) << c.szName;
    EXPECT_EQ(std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength()), strBefore)
        << c.szName;
    // The message goes on, or stays ended, as before the call.
    EXPECT_EQ(encoder.AddFieldValue("G", Bytes("d"), 1), c.eBefore != eEnded) << c.szName;
    EXPECT_EQ(encoder.EndInsert(), c.eBefore != eEnded) << c.szName;
    // After an ended message both further calls are refused and add nothing. Otherwise the message
    // grows by exactly field G and FS, also where EndInsert had been refused for want of a field.
    const std::string strMore = c.eBefore == eEnded ? "" : c_strRS + "G" + c_strUS + "d" + c_strFS;
    EXPECT_EQ(std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength()),
              strBefore + strMore)
        << c.szName;
  }
}

TEST(CKestVellineEncoder, AcceptsTheLimitsAndWhatOnlyLooksLikeASequence) {
  // Values at the edge of what is accepted: 111 identifier bytes, 479 value bytes, an empty
  // identifier, positions 0 and 99, and one position named twice. The digits, P and R in the last
  // piece of field 6 are plain data, as no CSI comes before them.
  const std::vector<FieldSpec> vecFields = {
      Value(std::string(111, 'i'), std::string(479, 'v')),
      Value("", ""),
      Pieces("6", {{0, "first"}, {99, "last"}, {99, "again"}, {7, "0123456789`b"}}),
      Pieces("7", {}),
      // A CSI at offset 0 never repeats; three digits make no sequence.
      Value("8", "\x1b[5bx"),
      Value("9", "x\x1b[123`"),
  };
  // Both settings matter for the 479 bytes: plain they fill the limit exactly, while compressed
  // they take only 30 bytes.
  for (bool bCompress : {true, false}) {
    E encoder(c_twoByte.Parser());
    encoder.SetCompression(bCompress);
    EXPECT_EQ(CheckRoundTrip(encoder, c_twoByte, std::string(31, 'h'), vecFields), "");
  }
  // One-byte form: CSI d P in the last three bytes of a value is data.
  EXPECT_EQ(RoundTrip(c_oneByte, {Pieces("6", {{1, "a"},
                                               {2,
                                                "b\x9b"
                                                "4`"}})}),
            "");
}

TEST(CKestVellineEncoder, RefusesHeadersAndCallsOutOfOrder) {
  E encoder(c_twoByte.Parser());
  // Nothing has been begun yet, so the call is refused for its order although the field itself is
  // fine.
  EXPECT_FALSE(encoder.AddFieldValue("1", Bytes("x"), 1));
  EXPECT_EQ(encoder.GetRefusal(), E::eNoInsertBegun);
  EXPECT_FALSE(
      encoder.BeginInsert("IT\x1d"
                          "EM"));
  EXPECT_EQ(encoder.GetRefusal(), E::eSeparatorInHeader);
  EXPECT_FALSE(encoder.EndInsert());  // a refused header begins nothing
  EXPECT_EQ(encoder.GetRefusal(), E::eNoInsertBegun);
  EXPECT_FALSE(encoder.BeginInsert(std::string(32, 'h')));
  EXPECT_EQ(encoder.GetRefusal(), E::eHeaderTooLong);
  EXPECT_THAT(encoder.GetRefusalText(), HasSubstr("the header has 32 bytes"));
  ASSERT_TRUE(encoder.BeginInsert("ITEM"));
  EXPECT_FALSE(encoder.EndInsert());
  EXPECT_EQ(encoder.GetRefusal(), E::eNoField);
  ASSERT_TRUE(encoder.AddFieldValue("1", Bytes("x"), 1));
  ASSERT_TRUE(encoder.EndInsert());
  EXPECT_FALSE(encoder.AddFieldValue("2", Bytes("x"), 1));
  EXPECT_EQ(encoder.GetRefusal(), E::eNoInsertBegun);
  EXPECT_EQ(std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength()),
            c_strGS + "ITEM" + c_strRS + "1" + c_strUS + "x" + c_strFS);
}

TEST(CKestVellineEncoder, KeepsTheDialectItWasBuiltWith) {
  CVellineParser parser = c_twoByte.Parser();
  E encoder(parser);
  // Switches the caller's parser to the one-byte form after the encoder was built. The expected
  // message still has 1B 5B; an encoder that kept a reference would write 9B instead.
  parser.SetUseTwoByteCSI(false);
  ASSERT_TRUE(encoder.BeginInsert("ITEM"));
  const std::string strData = "Z";
  // The piece only points at its data, so strData has to outlive the call.
  const E::PartialUpdatePiece piece = {4, Bytes(strData), 1};
  ASSERT_TRUE(encoder.AddFieldPartialUpdate("6", &piece, 1));
  EXPECT_EQ(std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength()),
            c_strGS + "ITEM" + c_strRS + "6" + c_strUS + "\x1b[4`Z");
}

// Random fields over random dialects, weighted towards the control bytes, so
// that sequences, separators and limits are met often.
class RandomFields {
 public:
  // A fixed seed makes a failing round repeatable with the same build. Another standard library
  // may draw other values from it, because the algorithm of uniform_int_distribution is not
  // prescribed.
  explicit RandomFields(unsigned nSeed) : m_random(nSeed) {}

  DialectBytes Dialect() {
    // One dialect in four is a feed dialect. Of the rest a third takes arbitrary bytes, which may
    // be separators, and the others draw from the pool below: a quarter and a half of the total.
    if (Below(4) == 0) return Below(2) ? c_twoByte : c_oneByte;
    if (Below(3) == 0) return DialectBytes{Byte(), Byte(), Byte(), Byte(), Byte(), Below(2) == 0};
    // Control bytes from a few, so that they coincide with each other and
    // with digits often.
    const auto Pooled = [this] {
      const unsigned char c_achPool[] = {'0', '7', 0x9B, 0x1B, 0x5B, 0x60, 0x62, 0xFF};
      return c_achPool[Below(sizeof c_achPool)];
    };
    return DialectBytes{Pooled(), Pooled(), Pooled(), Pooled(), Pooled(), Below(2) == 0};
  }

  FieldSpec Field(const DialectBytes& dialect) {
    FieldSpec field;
    // The rare long draws go past the limits, 120 against 111 identifier bytes and 700 against 479
    // value bytes, while the usual short ones keep most fields clear of them.
    field.strId = Text(dialect, Below(8) == 0 ? 120 : 4);
    field.bPartial = Below(2) == 0;
    if (!field.bPartial) {
      field.strValue = Text(dialect, Below(6) == 0 ? 700 : 40);
      return field;
    }
    // Draws 0 to 4 pieces; none gives an empty partial update. One position in ten comes from 90
    // to 109, so that both sides of the limit 99 are met.
    for (unsigned k = Below(5); k > 0; --k) {
      field.vecPieces.emplace_back(Below(10) == 0 ? 90 + Below(20) : Below(100),
                                   Text(dialect, Below(6) == 0 ? 300 : 20));
    }
    return field;
  }

  // nMaxLength bounds the number of steps, not the bytes: one step may append a run of up to 119
  // bytes, so the text can be longer. A piece may also come out empty, which is a case for
  // refusal.
  std::string Text(const DialectBytes& dialect, unsigned nMaxLength) {
    const unsigned char achControl[] = {dialect.chOneByteCSI, dialect.chTwoByteCSI1,
                                        dialect.chTwoByteCSI2, dialect.chPositionTerminator,
                                        dialect.chRepeatTerminator};
    std::string strText;
    for (unsigned n = Below(nMaxLength + 1); n > 0; --n) {
      // Of 16 kinds, four give a control byte, three a digit and one a run. A separator comes up
      // only once in 128 steps, since a single one makes the whole field refused. What is left
      // falls to four letters, few enough that short runs arise by chance.
      const unsigned nKind = Below(16);
      if (nKind < 4) {
        strText += char(achControl[Below(5)]);
      } else if (nKind < 7) {
        strText += char('0' + Below(10));
      } else if (nKind < 8) {
        strText += std::string(Below(120), char(Byte()));
      } else if (nKind == 8 && Below(8) == 0) {
        strText += char(0x1C + Below(4));
      } else {
        strText += char('A' + Below(4));
      }
    }
    return strText;
  }

  // Draws from 0 to n - 1. n must be at least 1, because 0 - 1 wraps around to the largest
  // unsigned value; this is why Text passes nMaxLength + 1.
  unsigned Below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(m_random); }
  unsigned char Byte() { return static_cast<unsigned char>(Below(256)); }

 private:
  std::mt19937 m_random;
};

TEST(CKestVellineEncoder, EveryMessageDecodesToItsFieldsAndEveryRefusalIsDue) {
  velline_testing::LogRecorder log;  // keeps the decoder's debug lines off standard error
  RandomFields random(20261223);
  for (int nRound = 0; nRound < 20000; ++nRound) {
    const DialectBytes dialect = random.Dialect();
    E encoder(dialect.Parser());
    encoder.SetCompression(random.Below(4) != 0);
    std::vector<FieldSpec> vecFields;
    // Draws 0 to 5 fields. A message without fields is wanted too, as its end has to be refused;
    // likewise the header of 32 bytes below is one over the limit.
    for (unsigned k = random.Below(6); k > 0; --k) vecFields.push_back(random.Field(dialect));
    const std::string strHeader = random.Below(10) == 0 ? std::string(32, 'h') : "ITEM";
    const std::string strFailure = CheckRoundTrip(encoder, dialect, strHeader, vecFields);
    ASSERT_EQ(strFailure, "") << "round " << nRound;
  }
}

// Does not copy: the pointer is valid only as long as the text behind the view.
const unsigned char* BytesOf(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// The message that the pull reader reads, written field by field as it
// reads them.
std::string WrittenAsRead(const std::string& strMessage, const CVellineParser& parser, E& encoder) {
  // The reader works on strMessage and not on the encoder's buffer, which BeginInsert on the next
  // line starts to overwrite.
  insert_format::CInsertReader reader(Bytes(strMessage), strMessage.size());
  EXPECT_TRUE(encoder.BeginInsert(std::string(reader.Header())));
  // One object serves all fields, so its value or pieces must be handed to the encoder before the
  // next Read.
  insert_format::CFieldValue value;
  std::vector<E::PartialUpdatePiece> vecPieces;
  for (const insert_format::SInsertField& field : reader) {
    value.Read(field, parser);
    const std::string strId(field.id);
    if (value.Kind() == insert_format::CFieldValue::eValue) {
      EXPECT_TRUE(encoder.AddFieldValue(strId, BytesOf(value.Value()),
                                        static_cast<std::uint32_t>(value.Value().size())));
      continue;
    }
    // The encoder writes US after every identifier, so a field without a value cannot come from
    // its messages.
    EXPECT_NE(value.Kind(), insert_format::CFieldValue::eNoValue);
    vecPieces.clear();
    for (const insert_format::SFieldPiece& piece : value.Pieces()) {
      vecPieces.push_back(
          {piece.nPosition, BytesOf(piece.data), static_cast<std::uint32_t>(piece.data.size())});
    }
    // An empty list is passed on as well and is written as an empty partial update, which keeps it
    // distinct from an empty value.
    EXPECT_TRUE(encoder.AddFieldPartialUpdate(strId, vecPieces.data(),
                                              static_cast<std::uint32_t>(vecPieces.size())));
  }
  EXPECT_TRUE(reader.Complete());
  EXPECT_TRUE(encoder.EndInsert());
  return std::string(encoder.GetData(), encoder.GetData() + encoder.GetLength());
}

// What the pull reader reads of a message that the encoder wrote, given to
// the encoder again, is the same message: a field sent without bytes stays
// empty, one sent with the byte 0 keeps it.
TEST(CKestVellineEncoder, WritesBackWhatThePullReaderReads) {
  RandomFields random(20270103);
  for (int nRound = 0; nRound < 20000; ++nRound) {
    const DialectBytes dialect = random.Dialect();
    const CVellineParser parser = dialect.Parser();
    E encoder(parser);
    encoder.SetCompression(random.Below(4) != 0);
    ASSERT_TRUE(encoder.BeginInsert("ITEM"));
    bool bAnyField = false;
    for (unsigned k = 1 + random.Below(6); k > 0; --k) {
      FieldSpec field = random.Field(dialect);
      // A quarter of the fields become an empty value or the single byte 0. The decoder reports
      // these two alike, so only this comparison of written messages can tell whether they are
      // kept apart.
      if (random.Below(4) == 0) {
        field = Value(field.strId, random.Below(2) ? std::string() : std::string(1, '\0'));
      }
      // AddField stands on the left of the || so that it runs every time; on the right it would be
      // skipped once a field had been accepted.
      bAnyField = AddField(encoder, field) || bAnyField;  // a refusal changes nothing
    }
    // With every field refused, EndInsert would be refused too, so there is no message to compare.
    if (!bAnyField) continue;
    ASSERT_TRUE(encoder.EndInsert());
    const std::string strMessage(encoder.GetData(), encoder.GetData() + encoder.GetLength());
    // The same encoder writes again with its compression setting unchanged. This is needed for
    // equal bytes, since the other setting could write the same fields differently.
    ASSERT_EQ(WrittenAsRead(strMessage, parser, encoder), strMessage) << "round " << nRound;
  }
}

}  // namespace
