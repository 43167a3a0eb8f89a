#include "messages/naming_decoder.h"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

const std::string c_strFS = "\x1C";
const std::string c_strGS = "\x1D";
const std::string c_strRS = "\x1E";
const std::string c_strUS = "\x1F";

struct CErrorCase {
  const char* m_szWhat;
  std::string m_strMessage;
  CDecodeError::ESection m_eSection;
  std::size_t m_nOffset;
  std::size_t m_nField;
  const char* m_szReason;
};

TEST(FindDecodeErrorTest, NamesTheSectionTheByteAndTheReason) {
  const CErrorCase aCases[] = {
      {"32 header bytes", c_strGS + std::string(32, 'H') + c_strRS, CDecodeError::eHeader, 33, 0,
       "longer than 31 bytes (US not counted)"},
      {"FS in the header", c_strGS + "AB" + c_strFS, CDecodeError::eHeader, 3, 0,
       "FS in the header"},
      {"112 identifier bytes", c_strGS + "A" + c_strRS + std::string(112, '9') + c_strUS,
       CDecodeError::eIdentifier, 115, 1, "longer than 111 bytes"},
      {"RS after RS", c_strGS + "A" + c_strRS + "1" + c_strUS + "x" + c_strRS + c_strRS,
       CDecodeError::eIdentifier, 7, 2, "RS in the identifier"},
      {"480 value bytes, then FS", c_strGS + "A" + c_strRS + "1" + c_strUS +
       std::string(480, 'v') + c_strFS, CDecodeError::eValue, 485, 1, "longer than 479 bytes"},
      {"480 value bytes after a US", c_strGS + "A" + c_strRS + "1" + c_strUS + "ab" + c_strUS +
       std::string(480, 'v') + "w", CDecodeError::eValue, 488, 1, "longer than 479 bytes"},
  };
  for (const CErrorCase& test : aCases) {
    SCOPED_TRACE(test.m_szWhat);
    CDecodeError error;
    ASSERT_TRUE(FindDecodeError(test.m_strMessage, error));
    EXPECT_EQ(error.m_eSection, test.m_eSection);
    EXPECT_EQ(error.m_nOffset, test.m_nOffset);
    EXPECT_EQ(error.m_nField, test.m_nField);
    EXPECT_EQ(error.m_strReason, test.m_szReason);
  }
}

TEST(FindDecodeErrorTest, AcceptsTheLongestSections) {
  const std::string strMessage = c_strGS + std::string(16, 'H') + c_strUS + std::string(15, 'H') +
                                 c_strRS + std::string(111, '9') + c_strUS +
                                 std::string(300, 'a') + c_strGS + std::string(479, 'b') +
                                 c_strFS + c_strRS + c_strRS;
  CDecodeError error;
  EXPECT_FALSE(FindDecodeError(strMessage, error));
}

// A message of separators and runs of ordinary bytes, the runs often just
// at or past a section's limit.
std::string RandomMessage(std::mt19937& random) {
  static const std::size_t c_anRuns[] = {0, 1, 30, 31, 32, 110, 111, 112, 478, 479, 480};
  static const char c_achSeparators[] = {'\x1C', '\x1D', '\x1E', '\x1F'};
  std::string strMessage = std::uniform_int_distribution<int>(0, 4)(random) ? c_strGS : "";
  const int nParts = std::uniform_int_distribution<int>(1, 12)(random);
  for (int i = 0; i < nParts; ++i) {
    strMessage += c_achSeparators[std::uniform_int_distribution<int>(0, 3)(random)];
    const std::size_t nRun =
        c_anRuns[std::uniform_int_distribution<std::size_t>(0, std::size(c_anRuns) - 1)(random)];
    strMessage.append(nRun, 'x');
  }
  return strMessage;
}

// FindDecodeError must find an error in exactly the messages that the
// library's decoder rejects.
TEST(FindDecodeErrorTest, AgreesWithTheLibrarysDecoder) {
  std::mt19937 random(20240305);
  CNamingDecoder decoder(nullptr, false);
  const CVellineParser parser = CControlBytes().MakeParser();
  for (int i = 0; i < 20000; ++i) {
    const std::string strMessage = RandomMessage(random);
    const bool bDecoded = decoder.Decode(strMessage, parser);
    CDecodeError error;
    ASSERT_EQ(FindDecodeError(strMessage, error), !bDecoded) << "message " << i;
    ASSERT_EQ(decoder.Error() != nullptr, !bDecoded);
  }
}

TEST(NamingDecoderTest, RecordsEachKindOfFieldAndReusesItsRoom) {
  CNamingDecoder decoder(nullptr, false);
  const CVellineParser parser = CControlBytes().MakeParser();
  const std::string strFirst = c_strGS + "A" + c_strRS + "1" + c_strUS + "abc" + c_strRS + "2" +
                               c_strUS + "\x1B[5`XY\x1B[1`Z" + c_strRS + "3" + c_strUS +
                               "\x1B[5`" + c_strRS + "4" + c_strUS + c_strFS;
  ASSERT_TRUE(decoder.Decode(strFirst, parser));
  ASSERT_EQ(decoder.Fields().size(), 4u);
  const CDecodedField* pField = decoder.Fields().begin();
  EXPECT_EQ(pField[0].m_eKind, CDecodedField::eValue);
  EXPECT_EQ(pField[0].m_strValue, "abc");
  EXPECT_EQ(pField[1].m_eKind, CDecodedField::ePartialUpdate);
  ASSERT_EQ(pField[1].m_vecPieces.size(), 2u);
  EXPECT_EQ(pField[1].m_vecPieces[0].m_nPosition, 5u);
  EXPECT_EQ(pField[1].m_vecPieces[0].m_strData, "XY");
  EXPECT_EQ(pField[1].m_vecPieces[1].m_strData, "Z");
  EXPECT_EQ(pField[2].m_eKind, CDecodedField::eEmptyPartialUpdate);
  EXPECT_EQ(pField[3].m_eKind, CDecodedField::eValue);
  EXPECT_EQ(pField[3].m_strValue, "");

  // A second message starts from nothing: no piece or value of the first.
  ASSERT_FALSE(decoder.Decode(c_strGS + "A" + c_strRS + "2" + c_strUS + "q" + c_strRS + "3" +
                                  c_strUS + std::string(480, 'v') + c_strFS,
                              parser));
  ASSERT_EQ(decoder.Fields().size(), 2u);
  pField = decoder.Fields().begin();
  EXPECT_EQ(pField[0].m_eKind, CDecodedField::eValue);
  EXPECT_EQ(pField[0].m_strValue, "q");
  EXPECT_TRUE(pField[0].m_vecPieces.empty());
  EXPECT_EQ(pField[1].m_eKind, CDecodedField::eNoValue);
  EXPECT_EQ(pField[1].m_strValue, "");
  ASSERT_NE(decoder.Error(), nullptr);
  EXPECT_EQ(decoder.Error()->m_nField, 2u);
}

}  // namespace
