#include "vellineutils/dictionary/string_tokenizer.h"

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace {

// Dictionary lines are padded into columns, so most of a line is runs of
// spaces and short words. One or two delimiters (all that the dictionary
// uses) are therefore tested eight bytes at a time, on little-endian
// machines; other sets and the last bytes of a text go byte by byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const bool c_bWordScan = false;
#else
const bool c_bWordScan = true;
#endif

const std::uint64_t c_nOnes = 0x0101010101010101ull;
const std::uint64_t c_nLow7 = 0x7F7F7F7F7F7F7F7Full;
const std::uint64_t c_nHigh = 0x8080808080808080ull;

// The high bit of every byte of `nWord` that equals the byte of `nPattern`.
std::uint64_t EqualBytes(std::uint64_t nWord, std::uint64_t nPattern) {
  const std::uint64_t nDiff = nWord ^ nPattern;
  return ~(((nDiff & c_nLow7) + c_nLow7) | nDiff | c_nLow7);
}

// The offset of the first byte whose high bit is set in `nMask` (not 0).
std::size_t FirstMarkedByte(std::uint64_t nMask) {
#if defined(_MSC_VER)
  unsigned long nBit;
  _BitScanForward64(&nBit, nMask);
  return nBit / 8;
#else
  return static_cast<std::size_t>(__builtin_ctzll(nMask)) / 8;
#endif
}

class CDelimiterSet {
 public:
  explicit CDelimiterSet(const char* szDelimiters) : m_szAll(szDelimiters) {
    m_nCount = szDelimiters[0] == 0 ? 0 : szDelimiters[1] == 0 ? 1 : szDelimiters[2] == 0 ? 2 : 3;
    const unsigned char ch0 = static_cast<unsigned char>(szDelimiters[0]);
    const unsigned char ch1 = m_nCount >= 2 ? static_cast<unsigned char>(szDelimiters[1]) : ch0;
    m_nPattern0 = c_nOnes * ch0;
    m_nPattern1 = c_nOnes * ch1;
  }

  bool Contains(char ch) const {
    if (m_nCount == 3) return ch != 0 && std::strchr(m_szAll, ch) != nullptr;
    return m_nCount != 0 && (ch == m_szAll[0] || ch == m_szAll[m_nCount - 1]);
  }

  // The first offset from `i` whose byte is (`bDelimiter` true) or is not
  // (false) a delimiter; the size of the text when there is none.
  std::size_t Find(std::string_view svText, std::size_t i, bool bDelimiter) const {
    if (c_bWordScan && (m_nCount == 1 || m_nCount == 2)) {
      const std::uint64_t nFlip = bDelimiter ? 0 : c_nHigh;
      for (; i + 8 <= svText.size(); i += 8) {
        std::uint64_t nWord;
        std::memcpy(&nWord, svText.data() + i, 8);
        const std::uint64_t nMarked =
            ((EqualBytes(nWord, m_nPattern0) | EqualBytes(nWord, m_nPattern1)) ^ nFlip) & c_nHigh;
        if (nMarked != 0) return i + FirstMarkedByte(nMarked);
      }
    }
    while (i < svText.size() && Contains(svText[i]) != bDelimiter) ++i;
    return i;
  }

 private:
  const char* m_szAll;
  int m_nCount;  // 3 stands for three or more
  std::uint64_t m_nPattern0;
  std::uint64_t m_nPattern1;
};

}  // namespace

std::string_view CStringTokenizer::NextTokenView(const char* szDelimiters) {
  const CDelimiterSet delimiters(szDelimiters);
  const std::size_t nStart = delimiters.Find(m_svText, m_nPosition, false);
  if (nStart >= m_svText.size()) return std::string_view();
  m_nPosition = delimiters.Find(m_svText, nStart, true);
  return m_svText.substr(nStart, m_nPosition - nStart);
}
