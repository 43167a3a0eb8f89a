#include "io/hex_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char c_szText[] =
    "# a comment 1C with digits\n"
    "1D 41\t1e  # GS A RS\n"
    "3 2 1F\n"
    "Qx 31\n"
    "1C\n"
    "5";

// The bytes and faults of the text above, fed whole or in pieces of every
// size: the same, since a digit, a comment or a line may be cut anywhere.
TEST(HexDecoderTest, PiecesOfAnySizeGiveTheBytesOfTheWhole) {
  const std::string strText = c_szText;
  for (std::size_t nPiece = 1; nPiece <= strText.size(); ++nPiece) {
    SCOPED_TRACE(nPiece);
    CHexDecoder decoder;
    std::string strBytes;
    std::vector<CHexFault> vecFaults;
    for (std::size_t i = 0; i < strText.size(); i += nPiece) {
      decoder.Feed(std::string_view(strText).substr(i, nPiece), strBytes, vecFaults);
    }
    decoder.Finish(vecFaults);
    EXPECT_EQ(strBytes, "\x1D\x41\x1E\x32\x1F\x31\x1C");
    ASSERT_EQ(vecFaults.size(), 3u);
    EXPECT_EQ(vecFaults[0].m_strWhat, "bad hex digit 'Q'");
    EXPECT_EQ(vecFaults[0].m_nLine, 4u);
    EXPECT_EQ(vecFaults[0].m_nColumn, 1u);
    EXPECT_EQ(vecFaults[0].m_nByteIndex, 5u);
    EXPECT_EQ(vecFaults[1].m_strWhat, "bad hex digit 'x'");
    EXPECT_EQ(vecFaults[2].m_strWhat, "odd number of hex digits: the last byte has only one");
    EXPECT_EQ(vecFaults[2].m_nLine, 6u);
    // The line on which each byte began; 32 began on line 3 though its
    // second digit stands apart.
    EXPECT_EQ(decoder.LineOf(0), 2u);
    EXPECT_EQ(decoder.LineOf(3), 3u);
    EXPECT_EQ(decoder.LineOf(5), 4u);
    EXPECT_EQ(decoder.LineOf(6), 5u);
    decoder.ForgetBefore(5);
    EXPECT_EQ(decoder.LineOf(5), 4u);
    EXPECT_EQ(decoder.LineOf(6), 5u);
  }
}

}  // namespace
