#include "io/hex_text.h"

#include <cstring>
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

// Feeds `strText` to `decoder` in pieces of `nPiece` bytes and ends it.
void FeedInPieces(CHexDecoder& decoder, const std::string& strText, std::size_t nPiece,
                  std::string& strBytes, std::vector<CHexFault>& vecFaults) {
  for (std::size_t i = 0; i < strText.size(); i += nPiece) {
    decoder.Feed(std::string_view(strText).substr(i, nPiece), strBytes, vecFaults);
  }
  decoder.Finish(strBytes, vecFaults);
}

// The bytes and faults of the text above, fed whole or in pieces of every
// size: the same, since a digit, a comment or a line may be cut anywhere.
TEST(HexDecoderTest, PiecesOfAnySizeGiveTheBytesOfTheWhole) {
  const std::string strText = c_szText;
  for (std::size_t nPiece = 1; nPiece <= strText.size(); ++nPiece) {
    SCOPED_TRACE(nPiece);
    CHexDecoder decoder;
    std::string strBytes;
    std::vector<CHexFault> vecFaults;
    FeedInPieces(decoder, strText, nPiece, strBytes, vecFaults);
    EXPECT_EQ(strBytes, "\x1D\x41\x1E\x32\x1F\x31\x1C");
    ASSERT_EQ(vecFaults.size(), 2u);
    EXPECT_EQ(vecFaults[0].m_strWhat, "bad hex digit 'Q'");
    EXPECT_EQ(vecFaults[0].m_nLine, 4u);
    EXPECT_EQ(vecFaults[0].m_nColumn, 1u);
    EXPECT_EQ(vecFaults[0].m_nByteIndex, 5u);
    EXPECT_EQ(vecFaults[0].m_nCount, 2u);  // and the 'x' right after it
    EXPECT_EQ(HexFaultText(vecFaults[0]),
              "bad hex digit 'Q' at line 4, column 1 and 1 more bad characters");
    EXPECT_EQ(vecFaults[1].m_strWhat, "odd number of hex digits: the last byte has only one");
    EXPECT_EQ(vecFaults[1].m_nLine, 6u);
    // Where each byte began; 32 began at line 3, column 1 though its second
    // digit stands apart.
    const auto fnPlace = [&decoder](std::size_t nByte) {
      const CTextPlace place = decoder.PlaceOf(nByte);
      return std::to_string(place.m_nLine) + ":" + std::to_string(place.m_nColumn);
    };
    const char* const aszPlaces[] = {"2:1", "2:4", "2:7", "3:1", "3:5", "4:4", "5:1", "0:0"};
    for (std::size_t nByte = 0; nByte < 8; ++nByte) EXPECT_EQ(fnPlace(nByte), aszPlaces[nByte]);
    decoder.ForgetBefore(5);
    EXPECT_EQ(fnPlace(5), "4:4");
    EXPECT_EQ(fnPlace(6), "5:1");
  }
}

// Text whose spacing changes at every byte keeps the places of a bounded
// number of runs: past them, a byte's line is still known and its column
// is 0 (unknown), and forgetting the bytes before frees room again.
TEST(HexDecoderTest, PlacesOfIrregularTextStayBounded) {
  std::string strText;
  for (int i = 0; i < 150000; ++i) strText += "11 22  ";  // 300,000 bytes, 2 a run
  strText += "\n33";
  CHexDecoder decoder;
  std::string strBytes;
  std::vector<CHexFault> vecFaults;
  FeedInPieces(decoder, strText, 4096, strBytes, vecFaults);
  ASSERT_EQ(strBytes.size(), 300001u);
  EXPECT_EQ(decoder.PlaceOf(1).m_nColumn, 4u);
  EXPECT_EQ(decoder.PlaceOf(2).m_nColumn, 8u);
  EXPECT_EQ(decoder.PlaceOf(299999).m_nLine, 1u);
  EXPECT_EQ(decoder.PlaceOf(299999).m_nColumn, 0u);
  EXPECT_EQ(decoder.PlaceOf(300000).m_nLine, 2u);
  EXPECT_EQ(decoder.PlaceOf(300000).m_nColumn, 1u);
}

// The bytes and the faults (as "LINE:COLUMN xCOUNT", with "|" for a fault
// that ends its message) of a text fed in pieces of `nPiece` bytes.
std::string Decoded(const std::string& strText, std::size_t nPiece) {
  CHexDecoder decoder;
  std::string strBytes;
  std::vector<CHexFault> vecFaults;
  FeedInPieces(decoder, strText, nPiece, strBytes, vecFaults);
  std::string strResult;
  for (const char ch : strBytes) {
    static const char c_szDigits[] = "0123456789ABCDEF";
    strResult += c_szDigits[static_cast<unsigned char>(ch) >> 4];
    strResult += c_szDigits[ch & 0xF];
  }
  for (const CHexFault& fault : vecFaults) {
    strResult += " @" + std::to_string(fault.m_nByteIndex) + ":" + std::to_string(fault.m_nLine) +
                 ":" + std::to_string(fault.m_nColumn) + "x" + std::to_string(fault.m_nCount) +
                 (fault.m_bEndsMessage ? "|" : "");
  }
  return strResult;
}

// A line with a digit too few before a line that starts a message is a
// fault of its own line, and the next line is read in step; a byte split
// over a line break elsewhere is still one byte; a run of bad characters
// is one fault.
TEST(HexDecoderTest, OddLinesAndRunsOfBadCharacters) {
  struct CCase {
    const char* m_szText;
    const char* m_szDecoded;
  };
  const CCase aCases[] = {
      {"1D 41 1\n1D 42 1C\n", "1D411D421C @2:1:7x1|"},
      {"1D41 1\n\n# note\n  1d42 1C", "1D411D421C @2:1:6x1|"},
      {"1D 4\n1 1C\n", "1D411C"},
      {"1D 4\n1\n1C", "1D411C"},
      {"1D 4\n1", "1D41"},
      {"1D 4\n1E", "1D41 @2:2:2x1"},
      {"1DQQQ\xFFQQ41\nQQ 1C", "1D411C @1:1:3x6 @2:2:1x2"},
      {"1D Q 4 Q 1C", "1D @1:1:4x2 @1:1:11x1"},
  };
  for (const CCase& test : aCases) {
    for (std::size_t nPiece = 1; nPiece <= std::strlen(test.m_szText); ++nPiece) {
      SCOPED_TRACE(std::string(test.m_szText) + " in pieces of " + std::to_string(nPiece));
      EXPECT_EQ(Decoded(test.m_szText, nPiece), test.m_szDecoded);
    }
  }
}

}  // namespace
