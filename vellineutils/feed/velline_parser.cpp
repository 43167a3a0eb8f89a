#include "vellineutils/feed/velline_parser.h"

#include <limits>
#include <stdexcept>

#include "vellineutils/norv/byte_words.h"
#include "vellineutils/norv/text.h"

namespace {

typedef CVellineParser::PartialUpdatePosition PartialUpdatePosition;

// The three states of the position scanner.
enum class EScan { eScanning, ePosition, eData };

bool IsDigitByte(unsigned char ch) {
  const char chCopy = static_cast<char>(ch);
  return norv::IsDigit(chCopy);
}

// The number of digits (1 or 2) when "d chTerminator" or "d d chTerminator"
// starts at `j`, otherwise 0. Reads nothing at or beyond `nLength`.
std::uint32_t SequenceDigitsAt(const unsigned char* pData, std::uint32_t nLength, std::uint32_t j,
                               unsigned char chTerminator) {
  if (j >= nLength || !IsDigitByte(pData[j])) return 0;
  const std::uint32_t nLeft = nLength - j;
  if (nLeft < 2) return 0;
  if (!IsDigitByte(pData[j + 1])) return pData[j + 1] == chTerminator ? 1 : 0;
  if (nLeft < 3) return 0;
  return pData[j + 2] == chTerminator ? 2 : 0;
}

std::uint32_t DecimalValue(const unsigned char* pDigits, std::uint32_t nDigits) {
  std::uint32_t nValue = 0;
  for (std::uint32_t k = 0; k < nDigits; ++k) nValue = nValue * 10 + (pDigits[k] - '0');
  return nValue;
}

// One byte of a position sequence at offset `i`; returns the next state.
EScan ScanPositionByte(unsigned char ch, std::uint32_t i, unsigned char chTerminator,
                       PartialUpdatePosition& position) {
  if (IsDigitByte(ch)) {
    if (position.nPositionLength == 0) position.nPositionOffset = i;
    return ++position.nPositionLength == 3 ? EScan::eScanning : EScan::ePosition;
  }
  return (ch == chTerminator && position.nPositionLength >= 1) ? EScan::eData : EScan::eScanning;
}

// The `nCount` bytes from `i` are data of the piece.
void AddDataBytes(PartialUpdatePosition& position, std::uint32_t i, std::uint32_t nCount) {
  if (position.nDataLength == 0 && position.nPositionLength != 0) position.nDataOffset = i;
  position.nDataLength += nCount;
}

// The bytes of `svData` as the pointer and 32-bit length of the byte calls.
const unsigned char* BytesOf(std::string_view svData, std::uint32_t& nLength) {
  if (svData.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("CVellineParser: a value of 2^32 bytes or more");
  }
  nLength = static_cast<std::uint32_t>(svData.size());
  // A pointer for an empty view too, since the byte calls do nothing for null.
  return reinterpret_cast<const unsigned char*>(svData.data() ? svData.data() : "");
}

// The offset of the first byte `ch` from `i` on, below `nEnd`; `nEnd` when
// there is none. Values are scanned for the first byte of a CSI this way,
// many bytes at a time, since everything else in them is plain data.
std::uint32_t FindByte(const unsigned char* pData, std::uint32_t nEnd, std::uint32_t i,
                       unsigned char ch) {
  return static_cast<std::uint32_t>(norv::FindMaskedByte(pData, i, nEnd, 0xFF, ch));
}

// A piece without data, or plain data from the first byte to the last, is
// no piece of a partial update.
void AppendPiece(const PartialUpdatePosition& position, std::uint32_t nLength,
                 std::vector<PartialUpdatePosition>& vecPositions) {
  if (position.nDataLength != 0 && position.nDataLength != nLength) {
    vecPositions.push_back(position);
  }
}

}  // namespace

CVellineParser::CVellineParser(unsigned char chOneByteCSI, unsigned char chTwoByteCSI1,
                               unsigned char chTwoByteCSI2, unsigned char chPositionTerminator,
                               unsigned char chRepeatTerminator)
    : m_chOneByteCSI(chOneByteCSI),
      m_chTwoByteCSI1(chTwoByteCSI1),
      m_chTwoByteCSI2(chTwoByteCSI2),
      m_chPositionTerminator(chPositionTerminator),
      m_chRepeatTerminator(chRepeatTerminator),
      m_bUseTwoByteCSI(true) {}

CVellineParser::CVellineParser() : CVellineParser(0x9B, 0x1B, '[', '`', 'b') {}

void CVellineParser::SetUseTwoByteCSI(bool bUseTwoByteCSI) { m_bUseTwoByteCSI = bUseTwoByteCSI; }

bool CVellineParser::IsCSIAt(const unsigned char* pData, std::uint32_t nLength,
                             std::uint32_t i) const {
  if (i >= nLength) return false;
  if (!m_bUseTwoByteCSI) return pData[i] == m_chOneByteCSI;
  return nLength - i >= 2 && pData[i] == m_chTwoByteCSI1 && pData[i + 1] == m_chTwoByteCSI2;
}

bool CVellineParser::IsPartialUpdate(const unsigned char* pData, std::uint32_t nLength,
                                     bool bAtStartOnly) const {
  const std::uint32_t nMinimal = m_bUseTwoByteCSI ? 4 : 3;
  if (pData == nullptr || nLength < nMinimal) return false;
  // At the start only: the CSI and at most three bytes after it, whatever
  // the length of the value.
  if (bAtStartOnly) {
    return IsCSIAt(pData, nLength, 0) &&
           SequenceDigitsAt(pData, nLength, CSILength(), m_chPositionTerminator) != 0;
  }
  const std::uint32_t nLast = nLength - nMinimal;
  // Every position sequence ends in P: a value without that byte, such as a
  // full row with repeat sequences, needs no look at its CSIs.
  if (FindByte(pData, nLength, nMinimal - 1, m_chPositionTerminator) == nLength) return false;
  std::uint32_t i = 0;
  while ((i = FindByte(pData, nLast + 1, i, CSIFirstByte())) <= nLast) {
    if (!IsCSIAt(pData, nLength, i)) {
      ++i;
      continue;
    }
    if (SequenceDigitsAt(pData, nLength, i + CSILength(), m_chPositionTerminator) != 0) {
      return true;
    }
    // The bytes of a CSI that starts nothing are no candidates themselves.
    i += CSILength();
  }
  return false;
}

bool CVellineParser::IsPieceEndAt(const unsigned char* pData, std::uint32_t nLength,
                                  std::uint32_t i) const {
  if (m_bUseTwoByteCSI) return IsCSIAt(pData, nLength, i);
  return pData[i] == m_chOneByteCSI && nLength - i >= 4 && IsPartialUpdate(pData + i, 4, true);
}

void CVellineParser::GetPartialUpdatePositions(
    const unsigned char* pData, std::uint32_t nLength,
    std::vector<PartialUpdatePosition>& vecPositions) const {
  if (pData == nullptr || nLength == 0) return;
  EScan eState = EScan::eScanning;
  PartialUpdatePosition position = {0, 0, 0, 0};
  std::uint32_t i = 0;
  while (i < nLength) {
    if (eState == EScan::eScanning) {
      position = PartialUpdatePosition{0, 0, 0, 0};
      if (IsCSIAt(pData, nLength, i)) {
        i += CSILength();
        eState = EScan::ePosition;
      } else if (i == 0) {
        eState = EScan::eData;  // leading data: byte 0 again, as data
      } else {
        i = FindByte(pData, nLength, i + 1, CSIFirstByte());  // bytes before a CSI are no piece's
      }
    } else if (eState == EScan::ePosition) {
      eState = ScanPositionByte(pData[i], i, m_chPositionTerminator, position);
      ++i;
    } else {
      bool bSequence = false;
      i = ScanData(pData, nLength, i, position, vecPositions, bSequence);
      if (bSequence) eState = EScan::eScanning;  // the CSI again, as the next sequence
    }
  }
}

std::uint32_t CVellineParser::ScanData(const unsigned char* pData, std::uint32_t nLength,
                                       std::uint32_t i, PartialUpdatePosition& position,
                                       std::vector<PartialUpdatePosition>& vecPositions,
                                       bool& bSequence) const {
  // Only a CSI below the last offset can end the data; the last byte is data
  // whatever it is.
  const std::uint32_t nCandidate = FindByte(pData, nLength - 1, i, CSIFirstByte());
  if (nCandidate > i) AddDataBytes(position, i, nCandidate - i);
  if (nCandidate == nLength - 1) {
    AddDataBytes(position, nCandidate, 1);
    AppendPiece(position, nLength, vecPositions);
    return nLength;
  }
  if (IsPieceEndAt(pData, nLength, nCandidate)) {
    AppendPiece(position, nLength, vecPositions);
    bSequence = true;
    return nCandidate;
  }
  AddDataBytes(position, nCandidate, 1);
  return nCandidate + 1;
}

std::uint32_t CVellineParser::ExpandRepeatAt(const unsigned char* pData, std::uint32_t nLength,
                                             std::uint32_t i,
                                             std::vector<unsigned char>& vecOctets) const {
  const std::uint32_t nAfter = i + CSILength();
  const std::uint32_t nDigits = SequenceDigitsAt(pData, nLength, nAfter, m_chRepeatTerminator);
  const std::uint32_t nCount = DecimalValue(pData + nAfter, nDigits);
  if (nCount == 0) {
    // No repeat sequence (or a count of 0): the CSI is an ordinary byte and
    // what follows it is examined afresh.
    vecOctets.insert(vecOctets.end(), pData + i, pData + nAfter);
    return nAfter;
  }
  // The count includes the byte before the CSI, which is already out.
  vecOctets.insert(vecOctets.end(), nCount - 1, pData[i - 1]);
  return nAfter + nDigits + 1;
}

void CVellineParser::ExpandCompressedOctets(const unsigned char* pData, std::uint32_t nLength,
                                            std::vector<unsigned char>& vecOctets) const {
  if (pData == nullptr) return;
  vecOctets.clear();
  if (nLength == 0) return;
  const std::size_t nReserve = static_cast<std::size_t>(nLength) * 2u;
  if (vecOctets.capacity() < nReserve) vecOctets.reserve(nReserve);
  vecOctets.push_back(pData[0]);
  std::uint32_t i = 1;
  while (i < nLength) {
    // The bytes up to the next candidate CSI are copied as they stand.
    const std::uint32_t nCandidate = FindByte(pData, nLength, i, CSIFirstByte());
    vecOctets.insert(vecOctets.end(), pData + i, pData + nCandidate);
    if (nCandidate == nLength) break;
    if (IsCSIAt(pData, nLength, nCandidate)) {
      i = ExpandRepeatAt(pData, nLength, nCandidate, vecOctets);
    } else {
      vecOctets.push_back(pData[nCandidate]);
      i = nCandidate + 1;
    }
  }
}

bool CVellineParser::IsPartialUpdate(std::string_view svData, bool bAtStartOnly) const {
  std::uint32_t nLength = 0;
  const unsigned char* pData = BytesOf(svData, nLength);
  return IsPartialUpdate(pData, nLength, bAtStartOnly);
}

void CVellineParser::GetPartialUpdatePositions(
    std::string_view svData, std::vector<PartialUpdatePosition>& vecPositions) const {
  std::uint32_t nLength = 0;
  const unsigned char* pData = BytesOf(svData, nLength);
  GetPartialUpdatePositions(pData, nLength, vecPositions);
}

void CVellineParser::ExpandCompressedOctets(std::string_view svData,
                                            std::vector<unsigned char>& vecOctets) const {
  std::uint32_t nLength = 0;
  const unsigned char* pData = BytesOf(svData, nLength);
  ExpandCompressedOctets(pData, nLength, vecOctets);
}
