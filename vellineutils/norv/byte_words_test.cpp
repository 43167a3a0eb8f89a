#include "vellineutils/norv/byte_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Every start and end over texts of every length up to 40 bytes, each in a
// heap block of exactly its length, so that the address sanitizer catches
// a read past the end. The bytes are drawn from a few values, so that
// matches fall at every place of a load, the first and the last included.
TEST(ByteWords, FindsTheFirstMatchAsAByteLoopDoes) {
  const unsigned char c_achAlphabet[] = {' ', '"', 0x1C, 0x1F, 0x9F, 'a'};
  unsigned nState = 12345;
  for (std::size_t nLength = 0; nLength <= 40; ++nLength) {
    for (int nRound = 0; nRound < 20; ++nRound) {
      std::unique_ptr<unsigned char[]> spText(new unsigned char[nLength == 0 ? 1 : nLength]);
      for (std::size_t k = 0; k < nLength; ++k) {
        nState = nState * 1103515245u + 12345u;
        spText[k] = c_achAlphabet[(nState >> 16) % (nRound % 5 + 2)];
      }
      const unsigned char* p = spText.get();
      for (std::size_t nEnd = 0; nEnd <= nLength; ++nEnd) {
        for (std::size_t i = 0; i <= nEnd + 1; ++i) {  // a start past the end finds nothing
          std::size_t nSeparator = i, nQuote = i, nNotPair = i;
          while (nSeparator < nEnd && (p[nSeparator] & 0xFC) != 0x1C) ++nSeparator;
          while (nQuote < nEnd && p[nQuote] != '"') ++nQuote;
          while (nNotPair < nEnd && (p[nNotPair] == ' ' || p[nNotPair] == '"')) ++nNotPair;
          ASSERT_EQ(norv::FindMaskedByte(p, i, nEnd, 0xFC, 0x1C), std::min(nSeparator, nEnd));
          ASSERT_EQ(norv::FindInPair(p, i, nEnd, '"', '"', true), std::min(nQuote, nEnd));
          ASSERT_EQ(norv::FindInPair(p, i, nEnd, ' ', '"', false), std::min(nNotPair, nEnd))
              << nLength << " " << i << " " << nEnd;
        }
      }
    }
  }
}

}  // namespace
