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

// The decoder describes an error for exactly the messages that it rejects.
TEST(NamingDecoderTest, DescribesAnErrorOfEachMessageItRejects) {
  std::mt19937 random(20240305);
  CNamingDecoder decoder(nullptr, false);
  const CVellineParser parser = CControlBytes().MakeParser();
  for (int i = 0; i < 20000; ++i) {
    const std::string strMessage = feed_testing::RandomSeparatorsAndRuns(random);
    const bool bDecoded = decoder.Decode(strMessage, parser);
    ASSERT_EQ(decoder.Error() != nullptr, !bDecoded) << "message " << i;
  }
}

// The fields of the last decode, copied.
std::vector<CDecodedField> FieldsOf(CNamingDecoder& decoder) {
  std::vector<CDecodedField> vecFields;
  decoder.ForEachField([&](const CDecodedField& field) { vecFields.push_back(field); });
  return vecFields;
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
      "7", "", "a\r\nb", std::string("x\0y", 3), "\x1B[3`AB\x1B[10`C", "\x1B[2`",
      "Q\x1B[5b", "\xC3\xA9\xFF", "\x1B[1`\x1B[4b"};
  std::string strMessage = c_strGS + "R";
  const int nFields = std::uniform_int_distribution<int>(0, 30)(random);
  for (int i = 0; i < nFields; ++i) {
    strMessage += c_strRS + std::to_string(std::uniform_int_distribution<int>(1, 40)(random)) +
                  c_strUS;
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

// Each decoded field's value is found right after the US that follows its
// own identifier, whether the fields are held or decoded again, and asking
// again for an earlier field starts over.
TEST(FieldLocatorTest, FindsEachDecodedFieldsValue) {
  std::mt19937 random(20261226);
  const CVellineParser parser = CControlBytes().MakeParser();
  for (const std::size_t nMostHeld : {CNamingDecoder::c_nMostHeldBytes, std::size_t{0}}) {
    CNamingDecoder decoder(nullptr, false, nMostHeld);
    for (int i = 0; i < 500; ++i) {
      std::string strMessage = RandomFields(random);
      if (i % 2) strMessage.insert(1, "P" + c_strUS);  // a US in the header
      const std::string_view bytes = strMessage;
      decoder.Decode(bytes, parser);
      CFieldLocator locator;
      locator.Reset(bytes);
      decoder.ForEachField([&](const CDecodedField& field) {
        const std::size_t nValue = locator.ValueStart(field.m_nNumber);
        ASSERT_LT(nValue, bytes.size());
        ASSERT_EQ(bytes[nValue - 1], c_strUS[0]) << "message " << i;
        const std::size_t nRS = bytes.rfind(c_strRS, nValue - 1);
        ASSERT_EQ(bytes.substr(nRS + 1, nValue - nRS - 2), field.m_strId) << "message " << i;
      });
      if (decoder.FieldCount() > 1) {
        const std::size_t nFirst = locator.ValueStart(1);
        EXPECT_EQ(bytes.substr(nFirst - 1, 1), c_strUS);
        EXPECT_EQ(bytes.find(c_strUS, bytes.find(c_strRS)), nFirst - 1);
      }
    }
  }
  // No US after the identifier: its start; fewer fields: the end.
  const std::string strCut = c_strGS + "A" + c_strRS + "12";
  CFieldLocator locator;
  locator.Reset(strCut);
  EXPECT_EQ(locator.ValueStart(1), 3u);
  EXPECT_EQ(locator.ValueStart(2), strCut.size());
}

}  // namespace
