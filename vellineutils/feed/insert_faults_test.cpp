/*
 * Checks the faults that FindFormatFault reports and the text that ReadHeader extracts. Cases
 * written out by hand fix the exact section, offset, field and wording. Random messages then
 * compare whether a fault is found at all with whether ParseInsert refuses the same bytes.
 */
#include "vellineutils/feed/insert_faults.h"

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "vellineutils/testing/random_messages.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using feed_testing::c_strFS;
using feed_testing::c_strGS;
using feed_testing::c_strRS;
using feed_testing::c_strUS;
using insert_format::SFormatFault;

bool Find(const std::string& strMessage, SFormatFault& fault) {
  return insert_format::FindFormatFault(reinterpret_cast<const unsigned char*>(strMessage.data()),
                                        strMessage.size(), fault);
}

struct CFaultCase {
  const char* m_szWhat;
  std::string m_strMessage;
  SFormatFault::ESection m_eSection;
  std::size_t m_nOffset;
  std::size_t m_nField;
  const char* m_szReason;
};

TEST(FindFormatFaultTest, NamesTheSectionTheByteAndTheReason) {
  // Offsets count from the string's first byte, and the byte blamed is the one that arrives when
  // the count is full. In the first case GS is at 0 and the H bytes at 1 to 32, so the RS at 33 is
  // the fault, though it would end a shorter header. In the case with a second US the value
  // restarts at 8, its 480 bytes reach 487, and the w at 488 is one too many.
  const CFaultCase aCases[] = {
      {"32 header bytes", c_strGS + std::string(32, 'H') + c_strRS, SFormatFault::eHeader, 33, 0,
       "longer than 31 bytes (US not counted)"},
      {"FS in the header", c_strGS + "AB" + c_strFS, SFormatFault::eHeader, 3, 0,
       "FS in the header"},
      {"112 identifier bytes", c_strGS + "A" + c_strRS + std::string(112, '9') + c_strUS,
       SFormatFault::eIdentifier, 115, 1, "longer than 111 bytes"},
      {"RS after RS", c_strGS + "A" + c_strRS + "1" + c_strUS + "x" + c_strRS + c_strRS,
       SFormatFault::eIdentifier, 7, 2, "RS in the identifier"},
      {"480 value bytes, then FS",
       c_strGS + "A" + c_strRS + "1" + c_strUS + std::string(480, 'v') + c_strFS,
       SFormatFault::eValue, 485, 1, "longer than 479 bytes"},
      {"480 value bytes after a US",
       c_strGS + "A" + c_strRS + "1" + c_strUS + "ab" + c_strUS + std::string(480, 'v') + "w",
       SFormatFault::eValue, 488, 1, "longer than 479 bytes"},
      {"bytes before the GS", "xy" + c_strGS + "AB" + c_strFS, SFormatFault::eHeader, 5, 0,
       "FS in the header"},
  };
  for (const CFaultCase& test : aCases) {
    SCOPED_TRACE(test.m_szWhat);
    SFormatFault fault;
    ASSERT_TRUE(Find(test.m_strMessage, fault));
    EXPECT_EQ(fault.eSection, test.m_eSection);
    EXPECT_EQ(fault.nOffset, test.m_nOffset);
    EXPECT_EQ(fault.nField, test.m_nField);
    EXPECT_EQ(fault.strReason, test.m_szReason);
  }
}

TEST(FindFormatFaultTest, AcceptsTheLongestSectionsAndBytesWithoutGS) {
  // Each section is exactly at its limit: 16 + 15 header bytes, the US between them not counted,
  // then 111 identifier bytes and 479 value bytes. The 300 bytes before the inner GS do not add to
  // the 479, since that GS restarts the count. The two RS after the FS lie outside the message.
  const std::string strMessage = c_strGS + std::string(16, 'H') + c_strUS + std::string(15, 'H') +
                                 c_strRS + std::string(111, '9') + c_strUS + std::string(300, 'a') +
                                 c_strGS + std::string(479, 'b') + c_strFS + c_strRS + c_strRS;
  SFormatFault fault;
  EXPECT_FALSE(Find(strMessage, fault));
  // Without a GS there is no message, so neither the 600 bytes nor the FS breaks a rule.
  EXPECT_FALSE(Find(std::string(600, 'x') + c_strFS, fault));
  EXPECT_FALSE(Find(std::string(), fault));
}

class CSilentDecoder : public CKestVellineDecoder {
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

// A fault is found in exactly the messages that the decoder rejects.
TEST(FindFormatFaultTest, AgreesWithTheDecoder) {
  std::mt19937 random(20240305);
  // One decoder takes all the messages in turn, so state left behind by a rejected one could show
  // as a disagreement later.
  CSilentDecoder decoder;
  const CVellineParser parser = feed_testing::MakeFeedParser();
  for (int i = 0; i < 20000; ++i) {
    const std::string strMessage = feed_testing::RandomSeparatorsAndRuns(random);
    SFormatFault fault;
    ASSERT_EQ(Find(strMessage, fault), !decoder.Decode(strMessage, parser)) << "message " << i;
  }
}

TEST(ReadHeaderTest, TakesTheBytesAfterTheGSUpToTheSectionsEndWithoutUS) {
  const struct {
    std::string m_strMessage;
    const char* m_szHeader;
  } aCases[] = {
      {"x" + c_strGS + "PA" + c_strUS + "GE" + c_strRS + "1" + c_strUS + "v" + c_strFS, "PAGE"},
      {c_strGS + "AB" + c_strFS, "AB"},
      {c_strGS + "AB" + c_strGS + "CD", "AB"},
      {c_strGS + "ABC", "ABC"},
      {"ABC" + c_strRS, ""},
  };
  // Starts filled and is reused for each case, so a missing clear would show. The last case has no
  // GS and must leave it empty.
  std::string strHeader = "old";
  for (const auto& test : aCases) {
    insert_format::ReadHeader(test.m_strMessage, strHeader);
    EXPECT_EQ(strHeader, test.m_szHeader);
  }
}

}  // namespace
