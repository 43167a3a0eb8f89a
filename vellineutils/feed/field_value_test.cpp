/*
 * Checks that pulling fields through CInsertReader and CFieldValue gives what the event-driven
 * decoder reports. ReadEvents writes a pull reading as the same kind of text lines that
 * RecordingDecoder collects, so the two can be compared as vectors of strings. One test sets out
 * the expected result for each kind of value, and the other compares both readings on 5000
 * generated messages.
 */
#include "vellineutils/feed/field_value.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vellineutils/testing/recording_decoder.h"

namespace {

using feed_testing::Message;
using feed_testing::RecordingDecoder;
using insert_format::CFieldValue;
using insert_format::CInsertReader;
using insert_format::SFieldPiece;
using insert_format::SInsertField;

// The events a pull reading gives, written as the recording decoder writes
// the decoder's: a value's empty text as the decoder's one byte 0.
std::vector<std::string> ReadEvents(const std::string& strMessage, const CVellineParser& parser) {
  std::vector<std::string> vecEvents;
  CInsertReader reader(reinterpret_cast<const unsigned char*>(strMessage.data()),
                       strMessage.size());
  CFieldValue value;
  for (const SInsertField& field : reader) {
    // The id is recorded before the value is read, so a field that cannot be decoded or never ends
    // still leaves its id.
    vecEvents.push_back("id:" + std::string(field.id));
    value.Read(field, parser);
    const auto Text = [](std::string_view text) {
      return feed_testing::Printable(reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<std::uint32_t>(text.size()));
    };
    switch (value.Kind()) {
      case CFieldValue::eValue:
        // The raw field decides here, because Value() is empty for an empty value where the
        // decoder delivers one byte 0.
        vecEvents.push_back("value:" + (field.value.empty() ? "\\x00" : Text(value.Value())));
        break;
      case CFieldValue::ePieces:
        for (const SFieldPiece& piece : value.Pieces()) {
          vecEvents.push_back("piece:" + std::to_string(piece.nPosition) + ":" + Text(piece.data));
        }
        break;
      case CFieldValue::eEmptyPartialUpdate:
        vecEvents.push_back("empty");
        break;
      case CFieldValue::eUndecodable:
      case CFieldValue::eNoValue:
        break;
    }
  }
  return vecEvents;
}

TEST(FieldValueTest, ReadsEachKindOfValue) {
  const CVellineParser parser = feed_testing::MakeFeedParser();
  std::string strMessage = Message({{"1", "ABC"},
                                    {"2", "-\x1b[5b"},
                                    {"3", "\x1b[10`XY\x1b[4`Z"},
                                    {"4", "\x1b[3`"},
                                    {"5", "LEAD\x1b[5`X"},
                                    {"6", ""}});
  strMessage.back() = '\x1e';  // no FS: a last field that never ends
  strMessage +=
      "7\x1f"
      "open";
  // In field 2 the count 5 includes the dash already there, giving five and not six. Field 4 has a
  // position but no data, so it is empty. In field 5 LEAD stands before any position, which also
  // drops the X placed at 5.
  EXPECT_EQ(ReadEvents(strMessage, parser),
            (std::vector<std::string>{"id:1", "value:ABC", "id:2", "value:-----", "id:3",
                                      "piece:10:XY", "piece:4:Z", "id:4", "empty", "id:5", "id:6",
                                      "value:\\x00", "id:7"}));
  // The events cannot tell eUndecodable from eNoValue, since both leave just an id, so a second
  // pass compares the kinds.
  CInsertReader reader(reinterpret_cast<const unsigned char*>(strMessage.data()),
                       strMessage.size());
  CFieldValue value;
  std::vector<CFieldValue::EKind> vecKinds;
  for (const SInsertField& field : reader) {
    value.Read(field, parser);
    vecKinds.push_back(value.Kind());
  }
  EXPECT_EQ(vecKinds, (std::vector<CFieldValue::EKind>{
                          CFieldValue::eValue, CFieldValue::eValue, CFieldValue::ePieces,
                          CFieldValue::eEmptyPartialUpdate, CFieldValue::eUndecodable,
                          CFieldValue::eValue, CFieldValue::eNoValue}));
}

// A pull reading gives the decoder's events, whatever the value holds.
TEST(FieldValueTest, AgreesWithTheDecoder) {
  // Whole sequences stand beside fragments that may join up: "\x1b[", "9" and "`" in a row form
  // position 9, while other orders leave broken sequences.
  static const char* const c_aszParts[] = {"A",        "x",       "\x1b[",   "\x1b[5b",
                                           "\x1b[12`", "\x1b[0b", "\x1b[7`", "9",
                                           "`",        "b",       "\x1b",    "\x9b"};
  const CVellineParser parser = feed_testing::MakeFeedParser();
  // The fixed seed repeats the same messages on each run with a given standard library, so a
  // reported message number can be found again.
  std::mt19937 random(7);
  RecordingDecoder decoder;
  for (int i = 0; i < 5000; ++i) {
    std::vector<std::pair<std::string, std::string>> vecFields;
    for (int f = std::uniform_int_distribution<int>(1, 4)(random); f > 0; --f) {
      std::string strValue;
      // Zero parts are allowed, which gives empty values too.
      for (int p = std::uniform_int_distribution<int>(0, 6)(random); p > 0; --p) {
        // 11 is the last index of c_aszParts and has to follow any change to its length.
        strValue += c_aszParts[std::uniform_int_distribution<std::size_t>(0, 11)(random)];
      }
      vecFields.push_back({std::to_string(f), strValue});
    }
    const std::string strMessage = Message(vecFields);
    decoder.m_vecEvents.clear();
    decoder.Decode(strMessage, parser);
    ASSERT_EQ(ReadEvents(strMessage, parser), decoder.m_vecEvents) << "message " << i;
  }
}

}  // namespace
