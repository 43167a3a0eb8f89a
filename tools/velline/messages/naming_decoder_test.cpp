#include "messages/naming_decoder.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vellineutils/testing/random_messages.h"

namespace {

const std::string c_strFS = "\x1C";
const std::string c_strGS = "\x1D";
const std::string c_strRS = "\x1E";
const std::string c_strUS = "\x1F";

// The library's decoder with events that do nothing: its result alone.
class CResultOnly : public CKestVellineDecoder {
 public:
  bool Decode(const std::string& strMessage, const CVellineParser& parser) {
    return ParseInsert(reinterpret_cast<const unsigned char*>(strMessage.data()),
                       static_cast<std::uint32_t>(strMessage.size()), &parser);
  }

 protected:
  void OnFieldId(const std::string&) override {}
  void OnFieldValue(const unsigned char*, std::uint32_t) override {}
  void OnFieldPartialUpdate(const unsigned char*, std::uint32_t, std::uint32_t) override {}
};

// The decoder describes an error for exactly the messages that the
// library's decoder rejects, though it decodes their fields only when asked.
TEST(NamingDecoderTest, DescribesAnErrorOfEachMessageTheLibraryRejects) {
  std::mt19937 random(20240305);
  CNamingDecoder decoder(nullptr, false);
  CResultOnly library;
  const CVellineParser parser = CControlBytes().MakeParser();
  for (int i = 0; i < 20000; ++i) {
    const std::string strMessage = feed_testing::RandomSeparatorsAndRuns(random);
    const bool bDecoded = decoder.Decode(strMessage, parser);
    ASSERT_EQ(decoder.Error() != nullptr, !bDecoded) << "message " << i;
    ASSERT_EQ(bDecoded, library.Decode(strMessage, parser)) << "message " << i;
  }
}

// The fields of the last decode, copied.
std::vector<CDecodedField> FieldsOf(CNamingDecoder& decoder) {
  std::vector<CDecodedField> vecFields;
  decoder.ForEachField([&](const CDecodedField& field) { vecFields.push_back(field); });
  return vecFields;
}

// A partial update with data before its first position gets no event from
// the library's decoder: it is told from a value the decode did not reach,
// held or not.
TEST(NamingDecoderTest, TellsADroppedPartialUpdateFromAValueNotReached) {
  const std::string strDropped = "\x1B[5`X";  // data before the position
  struct Case {
    const char* szName;
    std::string strMessage;
    std::vector<CDecodedField::EKind> vecKinds;
  };
  const std::vector<Case> vecCases = {
      {"dropped, last",
       c_strGS + "Q" + c_strRS + "22" + c_strUS + "A" + strDropped + c_strFS,
       {CDecodedField::eDroppedPartialUpdate}},
      {"dropped, then a value",
       c_strGS + "Q" + c_strRS + "22" + c_strUS + "A" + strDropped + c_strRS + "25" + c_strUS +
           "1" + c_strFS,
       {CDecodedField::eDroppedPartialUpdate, CDecodedField::eValue}},
      {"cut short",
       c_strGS + "Q" + c_strRS + "22" + c_strUS + "A" + strDropped,
       {CDecodedField::eNoValue}},
      {"broken off in the value",
       c_strGS + "Q" + c_strRS + "22" + c_strUS + std::string(480, 'A') + c_strFS,
       {CDecodedField::eNoValue}},
  };
  const CVellineParser parser = CControlBytes().MakeParser();
  for (const std::size_t nMostHeld : {CNamingDecoder::c_nMostHeldBytes, std::size_t{0}}) {
    CNamingDecoder decoder(nullptr, false, nMostHeld);
    for (const Case& c : vecCases) {
      decoder.Decode(c.strMessage, parser);
      std::vector<CDecodedField::EKind> vecKinds;
      decoder.ForEachField([&](const CDecodedField& field) { vecKinds.push_back(field.m_eKind); });
      EXPECT_EQ(vecKinds, c.vecKinds) << c.szName << ", holding " << nMostHeld;
    }
  }
}

// Held or not (a decoder that holds nothing decodes again for each use),
// the fields come out the same.
TEST(NamingDecoderTest, RecordsEachKindOfFieldAndReusesItsRoom) {
  for (const std::size_t nMostHeld : {CNamingDecoder::c_nMostHeldBytes, std::size_t{0}}) {
    SCOPED_TRACE(nMostHeld);
    CNamingDecoder decoder(nullptr, false, nMostHeld);
    const CVellineParser parser = CControlBytes().MakeParser();
    const std::string strFirst = c_strGS + "A" + c_strRS + "1" + c_strUS + "abc" + c_strRS + "2" +
                                 c_strUS + "\x1B[5`XY\x1B[1`Z" + c_strRS + "3" + c_strUS +
                                 "\x1B[5`" + c_strRS + "4" + c_strUS + c_strFS;
    ASSERT_TRUE(decoder.Decode(strFirst, parser));
    ASSERT_EQ(decoder.FieldCount(), 4u);
    std::vector<CDecodedField> vecFields = FieldsOf(decoder);
    ASSERT_EQ(vecFields.size(), 4u);
    EXPECT_EQ(vecFields[0].m_eKind, CDecodedField::eValue);
    EXPECT_EQ(vecFields[0].m_strValue, "abc");
    EXPECT_EQ(vecFields[1].m_eKind, CDecodedField::ePartialUpdate);
    ASSERT_EQ(vecFields[1].m_vecPieces.size(), 2u);
    EXPECT_EQ(vecFields[1].m_vecPieces[0].m_nPosition, 5u);
    EXPECT_EQ(vecFields[1].m_vecPieces[0].m_strData, "XY");
    EXPECT_EQ(vecFields[1].m_vecPieces[1].m_strData, "Z");
    EXPECT_EQ(vecFields[2].m_eKind, CDecodedField::eEmptyPartialUpdate);
    EXPECT_EQ(vecFields[3].m_eKind, CDecodedField::eValue);
    EXPECT_EQ(vecFields[3].m_strValue, "");
    EXPECT_EQ(decoder.LastField()->m_strId, "4");

    // A second message starts from nothing: no piece or value of the first.
    const std::string strSecond = c_strGS + "A" + c_strRS + "2" + c_strUS + "q" + c_strRS + "3" +
                                  c_strUS + std::string(480, 'v') + c_strFS;
    ASSERT_FALSE(decoder.Decode(strSecond, parser));
    ASSERT_EQ(decoder.FieldCount(), 2u);
    vecFields = FieldsOf(decoder);
    ASSERT_EQ(vecFields.size(), 2u);
    EXPECT_EQ(vecFields[0].m_eKind, CDecodedField::eValue);
    EXPECT_EQ(vecFields[0].m_strValue, "q");
    EXPECT_TRUE(vecFields[0].m_vecPieces.empty());
    EXPECT_EQ(vecFields[1].m_eKind, CDecodedField::eNoValue);
    EXPECT_EQ(vecFields[1].m_strValue, "");
    EXPECT_EQ(decoder.LastField()->m_strId, "3");
    ASSERT_NE(decoder.Error(), nullptr);
    EXPECT_EQ(decoder.Error()->nField, 2u);
  }
}

// A field sent without bytes has the empty value, one sent with the byte 0
// that byte, though the library's decoder hands both over as the byte 0;
// what a US discards does not count, held or decoded again.
TEST(NamingDecoderTest, TellsAnEmptyValueFromTheByteZero) {
  struct SCase {
    std::string strRaw;
    std::string strValue;
  };
  const SCase c_aCases[] = {
      {"", ""},
      {std::string(1, '\0'), std::string(1, '\0')},
      {"ab" + c_strUS, ""},
      {"ab" + c_strUS + std::string(1, '\0'), std::string(1, '\0')},
      {std::string(2, '\0'), std::string(2, '\0')},
  };
  const CVellineParser parser = CControlBytes().MakeParser();
  for (const std::size_t nMostHeld : {CNamingDecoder::c_nMostHeldBytes, std::size_t{0}}) {
    CNamingDecoder decoder(nullptr, false, nMostHeld);
    for (const SCase& test : c_aCases) {
      SCOPED_TRACE(::testing::PrintToString(test.strRaw) + " held up to " +
                   std::to_string(nMostHeld));
      // The field asked about follows fields of both kinds.
      const std::string strMessage = c_strGS + "H" + c_strRS + "1" + c_strUS + c_strRS + "2" +
                                     c_strUS + std::string(1, '\0') + c_strRS + "3" + c_strUS +
                                     test.strRaw + c_strFS;
      ASSERT_TRUE(decoder.Decode(strMessage, parser));
      const std::vector<CDecodedField> vecFields = FieldsOf(decoder);
      ASSERT_EQ(vecFields.size(), 3u);
      EXPECT_EQ(vecFields[0].m_strValue, "");
      EXPECT_EQ(vecFields[1].m_strValue, std::string(1, '\0'));
      EXPECT_EQ(vecFields[2].m_eKind, CDecodedField::eValue);
      EXPECT_EQ(vecFields[2].m_strValue, test.strValue);
    }
  }
}

// A message of values, pieces, repeats, zeros and CR LF in random order.
std::string RandomFields(std::mt19937& random) {
  static const std::string c_astrValues[] = {
      "7",       "",         "a\r\nb",       std::string("x\0y", 3), "\x1B[3`AB\x1B[10`C",
      "\x1B[2`", "Q\x1B[5b", "\xC3\xA9\xFF", "\x1B[1`\x1B[4b"};
  std::string strMessage = c_strGS + "R";
  const int nFields = std::uniform_int_distribution<int>(0, 30)(random);
  for (int i = 0; i < nFields; ++i) {
    strMessage +=
        c_strRS + std::to_string(std::uniform_int_distribution<int>(1, 40)(random)) + c_strUS;
    strMessage += c_astrValues[std::uniform_int_distribution<std::size_t>(
        0, std::size(c_astrValues) - 1)(random)];
  }
  if (std::uniform_int_distribution<int>(0, 3)(random) == 0) strMessage += c_strRS + c_strRS;
  return strMessage + c_strFS;
}

// The fields and the log made field by field for a message too large to
// hold are those held of a small one, the log the library's own.
TEST(NamingDecoderTest, LogOfUnheldFieldsIsTheLibrarysLog) {
  std::mt19937 random(20251226);
  CNamingDecoder held(nullptr, true);
  CNamingDecoder unheld(nullptr, true, 0);
  const CVellineParser parser = CControlBytes().MakeParser();
  for (int i = 0; i < 2000; ++i) {
    const std::string strMessage = RandomFields(random);
    ASSERT_EQ(held.Decode(strMessage, parser), unheld.Decode(strMessage, parser));
    ASSERT_EQ(held.FieldCount(), unheld.FieldCount());
    std::string strHeld;
    std::string strUnheld;
    held.ForEachLogPart([&](std::string_view part) { strHeld += part; });
    unheld.ForEachLogPart([&](std::string_view part) { strUnheld += part; });
    ASSERT_EQ(strUnheld, strHeld) << "message " << i;
    const std::vector<CDecodedField> vecHeld = FieldsOf(held);
    const std::vector<CDecodedField> vecUnheld = FieldsOf(unheld);
    ASSERT_EQ(vecUnheld.size(), vecHeld.size());
    for (std::size_t n = 0; n < vecHeld.size(); ++n) {
      ASSERT_EQ(vecUnheld[n].m_strId, vecHeld[n].m_strId);
      ASSERT_EQ(vecUnheld[n].m_eKind, vecHeld[n].m_eKind);
      ASSERT_EQ(vecUnheld[n].m_strValue, vecHeld[n].m_strValue);
      ASSERT_EQ(vecUnheld[n].m_vecPieces.size(), vecHeld[n].m_vecPieces.size());
    }
  }
}

}  // namespace
