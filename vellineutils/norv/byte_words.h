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
#if defined(_MSC_VER)
  unsigned long nBit;
  _BitScanForward64(&nBit, nMarks);
  return nBit / 8;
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

// The offset of the first byte from `i` on, below `nEnd`, that has the bits
// `chValue` under the mask `chMask` ((byte & chMask) == chValue); `nEnd` when
// there is none. Sixteen bytes at a time where SSE2 is there, eight
// elsewhere on little-endian machines, one by one otherwise.
inline std::size_t FindMaskedByte(const unsigned char* pData, std::size_t i, std::size_t nEnd,
                                  unsigned char chMask, unsigned char chValue) {
#if defined(VELLINEUTILS_NORV_SSE2)
  const __m128i vMask = _mm_set1_epi8(static_cast<char>(chMask));
  const __m128i vValue = _mm_set1_epi8(static_cast<char>(chValue));
  for (; i < nEnd && nEnd - i >= 16; i += 16) {
    const __m128i vBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i));
    const int nBits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(vBytes, vMask), vValue));
    if (nBits != 0) return i + LowestSetBit(static_cast<unsigned>(nBits));
  }
#endif
  if (c_bByteWords) {
    for (; i < nEnd && nEnd - i >= 8; i += 8) {
      const std::uint64_t nWord = LoadWord(pData + i) & (c_nByteOnes * chMask);
      const std::uint64_t nMarks = MarkBytesEqual(nWord, chValue);
      if (nMarks != 0) return i + FirstMarkedByte(nMarks);
    }
  }
  while (i < nEnd && (pData[i] & chMask) != chValue) ++i;
  return i < nEnd ? i : nEnd;
}

// The offset of the first byte from `i` on, below `nEnd`, that is
// (`bMember` true) or is not (false) one of `ch0` and `ch1` (equal for a
// single byte); `nEnd` when there is none. Scanned as FindMaskedByte is.
inline std::size_t FindInPair(const unsigned char* pData, std::size_t i, std::size_t nEnd,
                              unsigned char ch0, unsigned char ch1, bool bMember) {
#if defined(VELLINEUTILS_NORV_SSE2)
  const __m128i v0 = _mm_set1_epi8(static_cast<char>(ch0));
  const __m128i v1 = _mm_set1_epi8(static_cast<char>(ch1));
  const unsigned nFlip16 = bMember ? 0u : 0xFFFFu;
  for (; i < nEnd && nEnd - i >= 16; i += 16) {
    const __m128i vBytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pData + i));
    const __m128i vEqual = _mm_or_si128(_mm_cmpeq_epi8(vBytes, v0), _mm_cmpeq_epi8(vBytes, v1));
    const unsigned nBits = static_cast<unsigned>(_mm_movemask_epi8(vEqual)) ^ nFlip16;
    if (nBits != 0) return i + LowestSetBit(nBits);
  }
#endif
  if (c_bByteWords) {
    const std::uint64_t nFlip = bMember ? 0 : c_nByteHighs;
    for (; i < nEnd && nEnd - i >= 8; i += 8) {
      const std::uint64_t nWord = LoadWord(pData + i);
      const std::uint64_t nMarks = (MarkBytesEqual(nWord, ch0) | MarkBytesEqual(nWord, ch1)) ^ nFlip;
      if (nMarks != 0) return i + FirstMarkedByte(nMarks);
    }
  }
  while (i < nEnd && (pData[i] == ch0 || pData[i] == ch1) != bMember) ++i;
  return i < nEnd ? i : nEnd;
}

}  // namespace norv

#endif  // VELLINEUTILS_NORV_BYTE_WORDS_H_
