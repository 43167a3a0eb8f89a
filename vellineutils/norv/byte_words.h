// Internal: examining a text eight bytes at a time. The scanners of the
// dictionary and of insert messages use it to cross runs of ordinary bytes
// without a branch per byte.
#ifndef VELLINEUTILS_NORV_BYTE_WORDS_H_
#define VELLINEUTILS_NORV_BYTE_WORDS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_MSC_VER)
#include <intrin.h>
#endif
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VELLINEUTILS_NORV_SSE2 1
#endif

// Scanning helpers are small and called in hot loops: always inlined.
#if defined(_MSC_VER)
#define VELLINEUTILS_NORV_INLINE __forceinline
#else
#define VELLINEUTILS_NORV_INLINE inline __attribute__((always_inline))
#endif

namespace norv {

// True where the first byte of a loaded word is its lowest byte, the only
// order in which the marks below tell which byte came first. Elsewhere the
// scanners go byte by byte.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const bool c_bByteWords = false;
#else
const bool c_bByteWords = true;
#endif

const std::uint64_t c_nByteOnes = 0x0101010101010101ull;
const std::uint64_t c_nByteHighs = 0x8080808080808080ull;

// The eight bytes at `p`.
inline std::uint64_t LoadWord(const void* p) {
  std::uint64_t nWord;
  std::memcpy(&nWord, p, sizeof nWord);
  return nWord;
}

// The high bit of exactly those bytes of `nWord` that equal `ch`.
inline std::uint64_t MarkBytesEqual(std::uint64_t nWord, unsigned char ch) {
  const std::uint64_t nLow7 = ~c_nByteHighs;
  const std::uint64_t nDiff = nWord ^ (c_nByteOnes * ch);
  return ~(((nDiff & nLow7) + nLow7) | nDiff | nLow7);
}

// The offset of the first byte whose high bit is set in `nMarks` (not 0).
inline std::size_t FirstMarkedByte(std::uint64_t nMarks) {
#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
  unsigned long nBit;
  _BitScanForward64(&nBit, nMarks);
  return nBit / 8;
#elif defined(_MSC_VER)
  unsigned long nBit;
  if (_BitScanForward(&nBit, static_cast<unsigned long>(nMarks))) return nBit / 8;
  _BitScanForward(&nBit, static_cast<unsigned long>(nMarks >> 32));
  return (nBit + 32) / 8;
#else
  return static_cast<std::size_t>(__builtin_ctzll(nMarks)) / 8;
#endif
}

// The place of the lowest set bit of `nBits` (not 0).
inline std::size_t LowestSetBit(unsigned nBits) {
#if defined(_MSC_VER)
  unsigned long nBit;
  _BitScanForward(&nBit, nBits);
  return nBit;
#else
  return static_cast<std::size_t>(__builtin_ctz(nBits));
#endif
}

namespace byte_words_detail {

// The offset of the first byte from `i` on, below `nEnd`, that `matcher`
// picks; `nEnd` when there is none. Sixteen bytes at a time where SSE2 is
// there, eight elsewhere on little-endian machines, one by one otherwise.
// The last bytes are taken in one more load that ends at `nEnd` (bytes
// before `i` masked off), so that no byte at or beyond `nEnd` is read and
// no byte loop runs unless the whole text is shorter than a load.
template <typename Matcher>
VELLINEUTILS_NORV_INLINE std::size_t Find(const unsigned char* pData, std::size_t i,
                                          std::size_t nEnd, const Matcher& matcher) {
  if (i >= nEnd) return nEnd;
#if defined(VELLINEUTILS_NORV_SSE2)
  if (nEnd >= 16) {
    for (; nEnd - i >= 16; i += 16) {
      const unsigned nBits = matcher.Bits16(pData + i);
      if (nBits != 0) return i + LowestSetBit(nBits);
    }
    if (i == nEnd) return nEnd;
    const std::size_t nBase = nEnd - 16;
    const unsigned nBits = matcher.Bits16(pData + nBase) & (0xFFFFu << (i - nBase));
    return nBits != 0 ? nBase + LowestSetBit(nBits) : nEnd;
  }
#endif
  if (c_bByteWords && nEnd >= 8) {
    for (; nEnd - i >= 8; i += 8) {
      const std::uint64_t nMarks = matcher.Marks8(LoadWord(pData + i));
      if (nMarks != 0) return i + FirstMarkedByte(nMarks);
    }
    if (i == nEnd) return nEnd;
    const std::size_t nBase = nEnd - 8;
    const std::uint64_t nMarks =
        matcher.Marks8(LoadWord(pData + nBase)) & (~std::uint64_t(0) << (8 * (i - nBase)));
    return nMarks != 0 ? nBase + FirstMarkedByte(nMarks) : nEnd;
  }
  while (i < nEnd && !matcher.Test(pData[i])) ++i;
  return i;
}

// Bytes whose bits under a mask have a given value.
class CMaskedMatcher {
 public:
  CMaskedMatcher(unsigned char chMask, unsigned char chValue)
      : m_chMask(chMask), m_chValue(chValue) {}
#if defined(VELLINEUTILS_NORV_SSE2)
  unsigned Bits16(const unsigned char* p) const {
    const __m128i vBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i vMasked = _mm_and_si128(vBytes, _mm_set1_epi8(static_cast<char>(m_chMask)));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(vMasked, _mm_set1_epi8(static_cast<char>(m_chValue)))));
  }
#endif
  std::uint64_t Marks8(std::uint64_t nWord) const {
    return MarkBytesEqual(nWord & (c_nByteOnes * m_chMask), m_chValue);
  }
  bool Test(unsigned char ch) const { return (ch & m_chMask) == m_chValue; }

 private:
  unsigned char m_chMask;
  unsigned char m_chValue;
};

// Bytes that are (or, with `bMember` false, are not) one of two bytes.
class CPairMatcher {
 public:
  CPairMatcher(unsigned char ch0, unsigned char ch1, bool bMember)
      : m_ch0(ch0), m_ch1(ch1), m_bMember(bMember) {}
#if defined(VELLINEUTILS_NORV_SSE2)
  unsigned Bits16(const unsigned char* p) const {
    const __m128i vBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i vEqual =
        _mm_or_si128(_mm_cmpeq_epi8(vBytes, _mm_set1_epi8(static_cast<char>(m_ch0))),
                     _mm_cmpeq_epi8(vBytes, _mm_set1_epi8(static_cast<char>(m_ch1))));
    return static_cast<unsigned>(_mm_movemask_epi8(vEqual)) ^ (m_bMember ? 0u : 0xFFFFu);
  }
#endif
  std::uint64_t Marks8(std::uint64_t nWord) const {
    const std::uint64_t nEqual = MarkBytesEqual(nWord, m_ch0) | MarkBytesEqual(nWord, m_ch1);
    return m_bMember ? nEqual : nEqual ^ c_nByteHighs;
  }
  bool Test(unsigned char ch) const { return (ch == m_ch0 || ch == m_ch1) == m_bMember; }

 private:
  unsigned char m_ch0;
  unsigned char m_ch1;
  bool m_bMember;
};

}  // namespace byte_words_detail

// The offset of the first byte from `i` on, below `nEnd`, whose bits under
// `chMask` are `chValue` ((byte & chMask) == chValue); `nEnd` when there is
// none.
VELLINEUTILS_NORV_INLINE std::size_t FindMaskedByte(const unsigned char* pData, std::size_t i,
                                                    std::size_t nEnd, unsigned char chMask,
                                                    unsigned char chValue) {
  return byte_words_detail::Find(pData, i, nEnd,
                                 byte_words_detail::CMaskedMatcher(chMask, chValue));
}

// The offset of the first byte from `i` on, below `nEnd`, that is
// (`bMember` true) or is not (false) one of `ch0` and `ch1` (equal for a
// single byte); `nEnd` when there is none.
VELLINEUTILS_NORV_INLINE std::size_t FindInPair(const unsigned char* pData, std::size_t i,
                                                std::size_t nEnd, unsigned char ch0,
                                                unsigned char ch1, bool bMember) {
  return byte_words_detail::Find(pData, i, nEnd,
                                 byte_words_detail::CPairMatcher(ch0, ch1, bMember));
}

}  // namespace norv

#endif  // VELLINEUTILS_NORV_BYTE_WORDS_H_
