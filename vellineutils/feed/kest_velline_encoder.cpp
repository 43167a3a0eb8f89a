/*
 * Builds one insert message in a byte buffer, field by field, and accepts a field only if the
 * parser would read it back as given. BeginInsert must come first, then the fields, then
 * EndInsert; a state variable enforces this order. Values and pieces go through a run compressor,
 * and the written bytes are then checked against the parser, which catches data that happens to
 * look like a control sequence. A refused field is cut off the buffer again, so the insert can go
 * on, and the refusal kind and text stay until a later call is accepted or refused.
 */
#include "vellineutils/feed/kest_velline_encoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "vellineutils/feed/insert_format.h"
#include "vellineutils/feed/printable.h"
#include "vellineutils/norv/byte_words.h"

namespace {

typedef CVellineParser::PartialUpdatePosition PartialUpdatePosition;

using insert_format::c_chFS;
using insert_format::c_chGS;
using insert_format::c_chRS;
using insert_format::c_chUS;
using insert_format::c_nMaxFieldId;
using insert_format::c_nMaxHeader;
using insert_format::c_nMaxValue;

const std::uint32_t c_nMaxPosition = 99;
// The largest count of one repeat sequence.
const std::uint32_t c_nMaxRepeat = 99;

bool IsSeparator(unsigned char ch) { return ch >= c_chFS && ch <= c_chUS; }
bool IsDigitByte(unsigned char ch) { return ch >= '0' && ch <= '9'; }

// The offset of the first separator (0x1C to 0x1F) in the bytes, `nLength`
// when there is none.
std::size_t FindSeparator(const unsigned char* pData, std::size_t nLength) {
  // The mask drops the two low bits, so one comparison finds all four separators: 0x1E and 0xFC
  // give 0x1C, while 0x20 stays 0x20 and does not match.
  return norv::FindMaskedByte(pData, 0, nLength, 0xFC, c_chFS);
}

// Right for 0 to 99 only. Positions are checked against 99 before they are written, and repeat
// counts are split at 99.
std::uint32_t DigitCount(std::uint32_t nNumber) { return nNumber >= 10 ? 2 : 1; }

std::string FieldLabel(const std::string& strFieldId) {
  return "field \"" + Printable(strFieldId) + "\"";
}

std::string SeparatorText(unsigned char chByte, std::size_t nOffset) {
  char achText[64];
  // The text fits: 34 characters up to the offset, at most 20 digits for a 64-bit offset and the
  // final zero make 55 of the 64 bytes.
  std::snprintf(achText, sizeof achText, "the separator byte 0x%02X at offset %zu", chByte,
                nOffset);
  return achText;
}

// The index counts from 0 in the code and from 1 in the message.
std::string PieceLabel(std::uint32_t nIndex, std::uint32_t nPosition) {
  return "piece " + std::to_string(nIndex + 1) + " (position " + std::to_string(nPosition) + ")";
}

std::uint32_t DecimalValue(const unsigned char* pDigits, std::uint32_t nDigits) {
  std::uint32_t nValue = 0;
  for (std::uint32_t k = 0; k < nDigits; ++k) nValue = nValue * 10 + (pDigits[k] - '0');
  return nValue;
}

}  // namespace

CKestVellineEncoder::CKestVellineEncoder(const CVellineParser& parser)
    : m_parser(parser),
      m_dialect(),
      m_bCompress(true),
      m_eState(EState::eIdle),
      m_nFields(0),
      m_eRefusal(eNone) {
  if (parser.m_bUseTwoByteCSI) {
    m_dialect.achCSI[0] = parser.m_chTwoByteCSI1;
    m_dialect.achCSI[1] = parser.m_chTwoByteCSI2;
    m_dialect.nCSILength = 2;
  } else {
    m_dialect.achCSI[0] = parser.m_chOneByteCSI;
    // The single CSI byte fills both places, so checks that compare a byte with both entries also
    // hold for a one-byte dialect.
    m_dialect.achCSI[1] = parser.m_chOneByteCSI;
    m_dialect.nCSILength = 1;
  }
  const unsigned char chP = parser.m_chPositionTerminator;
  const unsigned char chR = parser.m_chRepeatTerminator;
  m_dialect.chPositionTerminator = chP;
  m_dialect.chRepeatTerminator = chR;
  const unsigned char* const pCSI = m_dialect.achCSI;
  const bool bCSIClear = !IsSeparator(pCSI[0]) && !IsSeparator(pCSI[1]);
  const bool bInCSI[2] = {chP == pCSI[0] || chP == pCSI[1], chR == pCSI[0] || chR == pCSI[1]};
  // Pieces need a CSI and a position terminator that are no separators, which would end the field,
  // and a terminator that is no digit, which could be taken for part of the number. Compression
  // needs the same of the repeat terminator, and that the two terminators differ from each other
  // and from the CSI bytes.
  m_dialect.bCarriesPieces = bCSIClear && !IsSeparator(chP) && !IsDigitByte(chP);
  m_dialect.bCompressible = m_dialect.bCarriesPieces && !IsSeparator(chR) && !IsDigitByte(chR) &&
                            chP != chR && !bInCSI[0] && !bInCSI[1];
}

void CKestVellineEncoder::SetCompression(bool bCompress) { m_bCompress = bCompress; }

// Returns false so that a caller can record the reason and leave in one statement.
bool CKestVellineEncoder::Refuse(ERefusal eRefusal, const std::string& strText) {
  m_eRefusal = eRefusal;
  m_strRefusalText = strText;
  return false;
}

bool CKestVellineEncoder::Accept() {
  m_eRefusal = eNone;
  m_strRefusalText.clear();
  return true;
}

// The checks come before the buffer is touched, so a refused header leaves the previous message
// and state as they were. An accepted one discards whatever was there, also an insert that was not
// ended.
bool CKestVellineEncoder::BeginInsert(const std::string& strHeader) {
  const unsigned char* pHeader = reinterpret_cast<const unsigned char*>(strHeader.data());
  const std::size_t nSeparator = FindSeparator(pHeader, strHeader.size());
  if (nSeparator != strHeader.size()) {
    return Refuse(eSeparatorInHeader,
                  "the header holds " + SeparatorText(pHeader[nSeparator], nSeparator));
  }
  if (strHeader.size() > c_nMaxHeader) {
    return Refuse(eHeaderTooLong, "the header has " + std::to_string(strHeader.size()) +
                                      " bytes, over the 31 an insert allows");
  }
  m_vecMessage.clear();
  m_vecMessage.push_back(c_chGS);
  m_vecMessage.insert(m_vecMessage.end(), pHeader, pHeader + strHeader.size());
  m_eState = EState::eFields;
  m_nFields = 0;
  return Accept();
}

bool CKestVellineEncoder::EndInsert() {
  if (m_eState != EState::eFields) {
    return Refuse(eNoInsertBegun, "the insert is ended without having been begun");
  }
  // The state stays as it is on this refusal, so a field can still be added and the insert ended
  // afterwards.
  if (m_nFields == 0) return Refuse(eNoField, "the insert has no field");
  m_vecMessage.push_back(c_chFS);
  m_eState = EState::eEnded;
  return Accept();
}

// Appends RS, the identifier and US, but only after every check has passed. On false the buffer is
// therefore unchanged and the callers need no rollback.
bool CKestVellineEncoder::WriteFieldId(const std::string& strFieldId) {
  if (m_eState != EState::eFields) {
    return Refuse(eNoInsertBegun, FieldLabel(strFieldId) + " comes without a begun insert");
  }
  const unsigned char* pId = reinterpret_cast<const unsigned char*>(strFieldId.data());
  const std::size_t nSeparator = FindSeparator(pId, strFieldId.size());
  if (nSeparator != strFieldId.size()) {
    return Refuse(eSeparatorInFieldId, "the identifier of " + FieldLabel(strFieldId) + " holds " +
                                           SeparatorText(pId[nSeparator], nSeparator));
  }
  if (strFieldId.size() > c_nMaxFieldId) {
    return Refuse(eFieldIdTooLong, "the identifier of " + FieldLabel(strFieldId) + " has " +
                                       std::to_string(strFieldId.size()) +
                                       " bytes, over the 111 an insert allows");
  }
  m_vecMessage.push_back(c_chRS);
  m_vecMessage.insert(m_vecMessage.end(), pId, pId + strFieldId.size());
  m_vecMessage.push_back(c_chUS);
  // Not Accept, because the value that follows can still be refused; the callers record the
  // outcome of the whole field.
  return true;
}

void CKestVellineEncoder::WriteCSI() {
  m_vecMessage.insert(m_vecMessage.end(), m_dialect.achCSI,
                      m_dialect.achCSI + m_dialect.nCSILength);
}

// The tens digit is written only when there is one: position 7 becomes CSI 7 and the terminator,
// position 42 becomes CSI 4 2 and the terminator.
void CKestVellineEncoder::WritePositionSequence(std::uint32_t nPosition) {
  WriteCSI();
  if (nPosition >= 10) m_vecMessage.push_back(static_cast<unsigned char>('0' + nPosition / 10));
  m_vecMessage.push_back(static_cast<unsigned char>('0' + nPosition % 10));
  m_vecMessage.push_back(m_dialect.chPositionTerminator);
}

// Must stay in step with WritePositionSequence: position 42 with a two-byte CSI takes 2 + 2 + 1 =
// 5 bytes.
std::uint32_t CKestVellineEncoder::PositionSequenceLength(std::uint32_t nPosition) const {
  return m_dialect.nCSILength + DigitCount(nPosition) + 1;
}

namespace {

// The bytes of a repeat sequence that stands for a run of `nCount` bytes
// with at least `nMinDigits` count digits: the byte itself, the CSI, the
// digits and the terminator.
std::uint32_t RepeatLength(std::uint32_t nCSILength, std::uint32_t nCount,
                           std::uint32_t nMinDigits) {
  // A run of 5 costs 1 + 1 + 1 + 1 = 4 bytes with a one-byte CSI, but 5 with a two-byte CSI, where
  // it gains nothing.
  return 1 + nCSILength + std::max(DigitCount(nCount), nMinDigits) + 1;
}

// The length of the run of equal bytes that starts at `i`.
std::uint32_t RunLength(const unsigned char* pData, std::uint32_t nLength, std::uint32_t i) {
  std::uint32_t j = i + 1;
  while (j < nLength && pData[j] == pData[i]) ++j;
  return j - i;
}

// The shortest run that a repeat sequence can make shorter (one-byte CSI).
const std::uint32_t c_nShortestRun = 5;

}  // namespace

// Gives the fewest count digits with which a run of this byte can be written so that it reads back
// right, and 0 when the byte must not be repeated at all.
std::uint32_t CKestVellineEncoder::CountDigits(unsigned char chByte) const {
  if (!m_dialect.bCompressible) return 0;
  const unsigned char* const pCSI = m_dialect.achCSI;
  if (m_dialect.nCSILength == 2) {
    // c CSI1 CSI1 would start a CSI at c, one byte early.
    return chByte == pCSI[0] && chByte == pCSI[1] ? 0 : 1;
  }
  // c CSI d R with a digit CSI c reads as c d R from c: one digit too few.
  return chByte == pCSI[0] && IsDigitByte(chByte) ? 2 : 1;
}

// Returns true when at least one repeat sequence was written, so that WriteValue knows the bytes
// differ from the data.
bool CKestVellineEncoder::WriteData(const unsigned char* pData, std::uint32_t nLength) {
  // Compression never makes data longer: the plain bytes are appended, and
  // the compressed form, read from pData, overwrites them from the front.
  // (Not resize: the fuzzing runtime brings its own copy of vector growth by
  // resize, without the container annotations of the library's build.)
  const std::size_t nStart = m_vecMessage.size();
  if (nLength > 0) m_vecMessage.insert(m_vecMessage.end(), pData, pData + nLength);
  if (!m_bCompress || !m_dialect.bCompressible) return false;
  // Taken after the insert, which may move the buffer.
  unsigned char* const pBegin = m_vecMessage.data() + nStart;
  unsigned char* pOut = pBegin;
  std::uint32_t nPlain = 0;  // the first byte not yet written
  std::uint32_t nRunStart = 0;
  bool bRepeated = false;
  // Runs one step past the end so that the last run is closed too. Take x and eight A with a
  // two-byte CSI: at k = 9 the run from 1 has 8 bytes and costs 5, so x is copied, the sequence
  // follows, and 9 bytes become 6.
  for (std::uint32_t k = 1; k <= nLength; ++k) {
    if (k < nLength && pData[k] == pData[nRunStart]) continue;
    const std::uint32_t nRun = k - nRunStart;
    // The length test spares short runs the costlier calculation. A run that would cost as much as
    // it saves stays plain.
    if (nRun >= c_nShortestRun && EncodedRunLength(nRun, pData[nRunStart]) < nRun) {
      std::memcpy(pOut, pData + nPlain, nRunStart - nPlain);
      pOut += nRunStart - nPlain;
      pOut = WriteRun(pOut, pData[nRunStart], nRun);
      nPlain = k;
      bRepeated = true;
    }
    nRunStart = k;
  }
  // Without a repeat sequence the plain bytes appended above are already the result.
  if (!bRepeated) return false;
  std::memcpy(pOut, pData + nPlain, nLength - nPlain);
  pOut += nLength - nPlain;
  m_vecMessage.resize(nStart + static_cast<std::size_t>(pOut - pBegin));
  return true;
}

// Reached only for bytes that can be repeated, as EncodedRunLength reports no gain for others. A
// run of 200 with a two-byte CSI is split into 99, 99 and 2: two sequences of 6 bytes and two
// plain bytes, 14 in all.
unsigned char* CKestVellineEncoder::WriteRun(unsigned char* pOut, unsigned char chByte,
                                             std::uint32_t nRun) const {
  // Runs over 99 are split; each part starts with the byte again.
  const std::uint32_t nMinDigits = CountDigits(chByte);
  for (std::uint32_t nLeft = nRun; nLeft > 0;) {
    const std::uint32_t nCount = std::min(nLeft, c_nMaxRepeat);
    if (RepeatLength(m_dialect.nCSILength, nCount, nMinDigits) < nCount) {
      *pOut++ = chByte;
      for (std::uint32_t k = 0; k < m_dialect.nCSILength; ++k) *pOut++ = m_dialect.achCSI[k];
      // A required second digit is written as a leading zero, so a count of 8 becomes 08.
      if (nCount >= 10 || nMinDigits == 2) {
        *pOut++ = static_cast<unsigned char>('0' + nCount / 10);
      }
      *pOut++ = static_cast<unsigned char>('0' + nCount % 10);
      *pOut++ = m_dialect.chRepeatTerminator;
    } else {
      for (std::uint32_t k = 0; k < nCount; ++k) *pOut++ = chByte;
    }
    nLeft -= nCount;
  }
  return pOut;
}

// Predicts what WriteRun writes. Both split at 99 and take the cheaper form for each part, so they
// must be changed together.
std::uint32_t CKestVellineEncoder::EncodedRunLength(std::uint32_t nRun,
                                                    unsigned char chByte) const {
  const std::uint32_t nMinDigits = CountDigits(chByte);
  if (!m_bCompress || nMinDigits == 0) return nRun;
  std::uint32_t nWritten = 0;
  for (std::uint32_t nLeft = nRun; nLeft > 0;) {
    const std::uint32_t nCount = std::min(nLeft, c_nMaxRepeat);
    nWritten += std::min(RepeatLength(m_dialect.nCSILength, nCount, nMinDigits), nCount);
    nLeft -= nCount;
  }
  return nWritten;
}

std::uint32_t CKestVellineEncoder::EncodedRunLength(std::uint32_t nRun) const {
  // A letter is none of the control bytes: a dialect of letters compresses
  // nothing, and the run of another byte costs what the run of A does.
  const unsigned char* const pCSI = m_dialect.achCSI;
  unsigned char chPlain = 'A';
  // There are at most four control bytes, so the search ends at E at the latest.
  while (chPlain == pCSI[0] || chPlain == pCSI[1] || chPlain == m_dialect.chPositionTerminator ||
         chPlain == m_dialect.chRepeatTerminator) {
    ++chPlain;
  }
  return EncodedRunLength(nRun, chPlain);
}

// Gives the length WriteData would add, without writing. It has no test for the shortest run, but
// the result agrees, because a sequence takes at least 4 bytes and so cannot shorten a run of 4.
std::uint32_t CKestVellineEncoder::EncodedDataLength(const unsigned char* pData,
                                                     std::uint32_t nLength) const {
  if (!m_bCompress || !m_dialect.bCompressible) return nLength;
  std::uint32_t nWritten = 0;
  for (std::uint32_t i = 0; i < nLength;) {
    const std::uint32_t nRun = RunLength(pData, nLength, i);
    nWritten += EncodedRunLength(nRun, pData[i]);
    i += nRun;
  }
  return nWritten;
}

// If one byte ended both kinds of sequence, the position sequence of a second piece would look
// like a repeat of the last byte of the first piece. A single piece has no data before its
// sequence.
bool CKestVellineEncoder::CanWritePieces(std::uint32_t nPieces) const {
  return m_dialect.bCarriesPieces &&
         (nPieces <= 1 || m_dialect.chPositionTerminator != m_dialect.chRepeatTerminator);
}

// Writes the value, then asks the parser how it would read it. Length is judged last, so eTooLong
// means that the value would otherwise read back as given. As an example of a mismatch, x followed
// by a two-byte CSI, 3 and the repeat terminator, if left as is, expands from 5 bytes to xxx.
CKestVellineEncoder::EReadBack CKestVellineEncoder::WriteValue(std::size_t nStart,
                                                               const unsigned char* pData,
                                                               std::uint32_t nLength) {
  m_vecMessage.resize(nStart);
  const bool bRepeated = WriteData(pData, nLength);
  const unsigned char* pWritten = m_vecMessage.data() + nStart;
  const std::uint32_t nWritten = static_cast<std::uint32_t>(m_vecMessage.size() - nStart);
  // Bytes without the first byte of a CSI hold no sequence: they read back
  // as they stand.
  if (!bRepeated && std::memchr(pWritten, m_dialect.achCSI[0], nWritten) == nullptr) {
    return nWritten > c_nMaxValue ? EReadBack::eTooLong : EReadBack::eAsGiven;
  }
  // The data holds no separator; the control bytes written into it may.
  if (FindSeparator(pWritten, nWritten) != nWritten) return EReadBack::eOther;
  if (m_parser.IsPartialUpdate(pWritten, nWritten, false)) return EReadBack::eAsPartialUpdate;
  if (nWritten > 0) {
    m_parser.ExpandCompressedOctets(pWritten, nWritten, m_vecOctets);
    // Comparing the sizes first keeps memcmp within both buffers.
    if (m_vecOctets.size() != nLength || std::memcmp(m_vecOctets.data(), pData, nLength) != 0) {
      return EReadBack::eExpanded;
    }
  }
  return nWritten > c_nMaxValue ? EReadBack::eTooLong : EReadBack::eAsGiven;
}

bool CKestVellineEncoder::AddFieldValue(const std::string& strFieldId, const unsigned char* pData,
                                        std::uint32_t nLength) {
  // The mark lies before the RS, so cutting back to it removes the identifier together with the
  // value and the next field follows the last accepted one.
  const std::size_t nMark = m_vecMessage.size();
  if (!WriteFieldId(strFieldId)) return false;
  const std::size_t nStart = m_vecMessage.size();
  if (nLength == 0) pData = nullptr;
  const std::size_t nSeparator = FindSeparator(pData, nLength);
  const EReadBack eReadBack =
      nSeparator == nLength ? WriteValue(nStart, pData, nLength) : EReadBack::eOther;
  if (eReadBack == EReadBack::eAsGiven) {
    ++m_nFields;
    return Accept();
  }
  // Read before the buffer is cut back, since the refusal text reports how many bytes the value
  // took.
  const std::size_t nWritten = m_vecMessage.size() - nStart;
  m_vecMessage.resize(nMark);
  const std::string strField = FieldLabel(strFieldId);
  if (nSeparator != nLength) {
    return Refuse(eSeparatorInValue,
                  strField + ": the value holds " + SeparatorText(pData[nSeparator], nSeparator));
  }
  if (eReadBack == EReadBack::eAsPartialUpdate) {
    return Refuse(eValueReadAsPartialUpdate,
                  strField +
                      ": the value holds a position sequence, so it would be read as a "
                      "partial update");
  }
  if (eReadBack == EReadBack::eTooLong) {
    return Refuse(eValueTooLong, strField + ": the value takes " + std::to_string(nWritten) +
                                     " bytes as written, over the 479 an insert allows");
  }
  return Refuse(eSequenceInData,
                strField + ": the value holds a repeat sequence that would be expanded");
}

// Without the cap, a size of 2^32 + 3 would turn into 3 in the cast and a truncated value would be
// accepted.
bool CKestVellineEncoder::AddFieldValue(const std::string& strFieldId, std::string_view svValue) {
  // Longer than any length can say: its first 2^32 - 1 bytes are refused
  // as too long already.
  const std::uint32_t nLength = static_cast<std::uint32_t>(
      std::min<std::size_t>(svValue.size(), std::numeric_limits<std::uint32_t>::max()));
  return AddFieldValue(strFieldId, reinterpret_cast<const unsigned char*>(svValue.data()), nLength);
}

// Reads the written pieces the way a decoder would and compares number, position and data with
// what was asked for. Expansion comes first because the position list refers to the expanded
// bytes. With no pieces, the lone position sequence has to yield an empty list.
CKestVellineEncoder::EReadBack CKestVellineEncoder::ReadBackPieces(
    std::size_t nStart, const PartialUpdatePiece* pPieces, std::uint32_t nPieces) {
  const unsigned char* pWritten = m_vecMessage.data() + nStart;
  const std::uint32_t nWritten = static_cast<std::uint32_t>(m_vecMessage.size() - nStart);
  if (FindSeparator(pWritten, nWritten) != nWritten) return EReadBack::eOther;
  if (!m_parser.IsPartialUpdate(pWritten, nWritten, false)) return EReadBack::eOther;
  m_parser.ExpandCompressedOctets(pWritten, nWritten, m_vecOctets);
  m_vecPositions.clear();
  m_parser.GetPartialUpdatePositions(
      m_vecOctets.data(), static_cast<std::uint32_t>(m_vecOctets.size()), m_vecPositions);
  if (m_vecPositions.size() != nPieces) return EReadBack::eOther;
  for (std::uint32_t k = 0; k < nPieces; ++k) {
    const PartialUpdatePosition& position = m_vecPositions[k];
    const PartialUpdatePiece& piece = pPieces[k];
    if (position.nPositionLength == 0 ||
        DecimalValue(m_vecOctets.data() + position.nPositionOffset, position.nPositionLength) !=
            piece.nPosition ||
        position.nDataLength != piece.nLength ||
        std::memcmp(m_vecOctets.data() + position.nDataOffset, piece.pData, piece.nLength) != 0) {
      return EReadBack::eOther;
    }
  }
  return nWritten > c_nMaxValue ? EReadBack::eTooLong : EReadBack::eAsGiven;
}

CKestVellineEncoder::EReadBack CKestVellineEncoder::WritePieces(std::size_t nStart,
                                                                const PartialUpdatePiece* pPieces,
                                                                std::uint32_t nPieces) {
  m_vecMessage.resize(nStart);
  // An empty partial update still needs a position sequence to be recognised as one, so position 0
  // is written without data.
  if (nPieces == 0) WritePositionSequence(0);
  for (std::uint32_t k = 0; k < nPieces; ++k) {
    WritePositionSequence(pPieces[k].nPosition);
    // The result is not needed here, since the pieces are read back in full whether or not
    // something was compressed.
    WriteData(pPieces[k].pData, pPieces[k].nLength);
  }
  return ReadBackPieces(nStart, pPieces, nPieces);
}

// Finds the piece to name in a refusal by writing ever longer leading groups until one fails to
// read back. If the second of three is at fault, the first alone passes, the first two fail, and
// index 1 is returned. A piece holding the first CSI byte ends the search at once, and the last
// piece is blamed when no earlier one is. The trial writes overwrite the buffer from nStart on.
std::uint32_t CKestVellineEncoder::FirstUnreadablePiece(std::size_t nStart,
                                                        const PartialUpdatePiece* pPieces,
                                                        std::uint32_t nPieces) {
  std::uint32_t k = 0;
  while (k + 1 < nPieces &&
         std::memchr(pPieces[k].pData, m_dialect.achCSI[0], pPieces[k].nLength) == nullptr) {
    const EReadBack eReadBack = WritePieces(nStart, pPieces, k + 1);
    // Too long counts as readable here, because length says nothing about which piece is misread.
    if (eReadBack != EReadBack::eAsGiven && eReadBack != EReadBack::eTooLong) break;
    ++k;
  }
  return k;
}

bool CKestVellineEncoder::AddFieldPartialUpdate(const std::string& strFieldId,
                                                const PartialUpdatePiece* pPieces,
                                                std::uint32_t nPieces) {
  const std::size_t nMark = m_vecMessage.size();
  if (!WriteFieldId(strFieldId)) return false;
  for (std::uint32_t k = 0; k < nPieces; ++k) {
    const PartialUpdatePiece& piece = pPieces[k];
    const bool bHasData = piece.nLength != 0 && piece.pData != nullptr;
    const std::size_t nSeparator = bHasData ? FindSeparator(piece.pData, piece.nLength) : 0;
    // Every piece is checked before one is written. The checks below then pick the reason in a
    // fixed order: position, missing data, separator.
    if (piece.nPosition <= c_nMaxPosition && bHasData && nSeparator == piece.nLength) continue;
    m_vecMessage.resize(nMark);
    const std::string strPiece = FieldLabel(strFieldId) + ": " + PieceLabel(k, piece.nPosition);
    if (piece.nPosition > c_nMaxPosition) {
      return Refuse(ePositionOutOfRange, strPiece + " is over the position 99 an insert allows");
    }
    if (!bHasData) {
      return Refuse(eEmptyPiece, strPiece + " has no data");
    }
    return Refuse(eSeparatorInValue,
                  strPiece + " holds " + SeparatorText(piece.pData[nSeparator], nSeparator));
  }
  if (!CanWritePieces(nPieces)) {
    m_vecMessage.resize(nMark);
    return Refuse(eDialectCannotCarry, FieldLabel(strFieldId) +
                                           ": the control bytes of the dialect cannot carry a "
                                           "partial update");
  }
  const std::size_t nStart = m_vecMessage.size();
  const EReadBack eReadBack = WritePieces(nStart, pPieces, nPieces);
  if (eReadBack == EReadBack::eAsGiven) {
    ++m_nFields;
    return Accept();
  }
  // The label is made for a refusal only: it allocates for a long identifier.
  const std::string strField = FieldLabel(strFieldId);
  // The length is taken before the cut, which would otherwise leave nothing to measure.
  if (eReadBack == EReadBack::eTooLong) {
    const std::size_t nWritten = m_vecMessage.size() - nStart;
    m_vecMessage.resize(nMark);
    return Refuse(eValueTooLong, strField + ": the pieces take " + std::to_string(nWritten) +
                                     " bytes as written, over the 479 an insert allows");
  }
  // Runs before the cut because it writes its trials after the identifier; the resize that follows
  // discards them with the field.
  const std::uint32_t k = FirstUnreadablePiece(nStart, pPieces, nPieces);
  m_vecMessage.resize(nMark);
  return Refuse(eSequenceInData, strField + ": " + PieceLabel(k, pPieces[k].nPosition) +
                                     " holds a control sequence that the decoder would act on");
}
