// Fuzz target: CVellineParser's three operations on arbitrary bytes with
// arbitrary control bytes. The input's first five bytes are the control
// bytes (one-byte CSI, two-byte CSI, P, R), the sixth chooses the CSI form;
// the rest is the value.
//
// Properties:
//  - IsPartialUpdate at the start only implies it anywhere; with two
//    distinct CSI bytes (or the one-byte form) "anywhere" means that a
//    position sequence starts at some offset, and every piece found by the
//    scanner makes the value a partial update;
//  - every record of GetPartialUpdatePositions lies inside the bytes, has at
//    least one data byte, follows a real position sequence (or is the one
//    leading-data record at offset 0), and the records are in ascending
//    order without overlap; records already in the vector stay;
//  - ExpandCompressedOctets keeps a value without a CSI as it is, always
//    keeps the first byte, and each repeat sequence it removes (CSI, one or
//    two digits, R) costs at most that many bytes and adds at most 98;
//  - all three operations give exactly what a plain, step-by-step reading
//    of the format gives (a count of 0 being no repeat sequence).
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vellineutils/feed/velline_parser.h"

namespace {

typedef CVellineParser::PartialUpdatePosition Record;

struct Dialect {
  unsigned char chOneByteCSI;
  unsigned char chCSI1;
  unsigned char chCSI2;
  unsigned char chP;
  unsigned char chR;
  bool bTwoByte;

  std::uint32_t CSILength() const { return bTwoByte ? 2 : 1; }
  // Two equal CSI bytes let CSIs overlap; the skip rule of IsPartialUpdate
  // then looks at fewer offsets than the scanner does.
  bool CSIsMayOverlap() const { return bTwoByte && chCSI1 == chCSI2; }

  bool IsCSIAt(const std::uint8_t* pData, std::uint32_t nLength, std::uint32_t i) const {
    if (!bTwoByte) return i < nLength && pData[i] == chOneByteCSI;
    return i + 1 < nLength && pData[i] == chCSI1 && pData[i + 1] == chCSI2;
  }
};

bool IsDecimal(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

// The number of digits of "d chEnd" or "d d chEnd" at `j`, or 0. A second
// byte that is a digit is a digit, even when chEnd is one.
std::uint32_t SequenceDigits(const std::uint8_t* pData, std::uint32_t nLength, std::uint32_t j,
                             unsigned char chEnd) {
  if (j + 1 >= nLength || !IsDecimal(pData[j])) return 0;
  if (!IsDecimal(pData[j + 1])) return pData[j + 1] == chEnd ? 1 : 0;
  return j + 2 < nLength && pData[j + 2] == chEnd ? 2 : 0;
}

bool PositionSequenceAt(const Dialect& dialect, const std::uint8_t* pData, std::uint32_t nLength,
                        std::uint32_t i) {
  return dialect.IsCSIAt(pData, nLength, i) &&
         SequenceDigits(pData, nLength, i + dialect.CSILength(), dialect.chP) != 0;
}

// ---- The format, read step by step

// Candidates from 0 on; after a CSI that starts nothing, the next candidate
// is the byte after it.
bool PlainIsPartialUpdate(const Dialect& dialect, const std::uint8_t* pData, std::uint32_t nLength,
                          bool bAtStartOnly) {
  const std::uint32_t nMinimal = dialect.bTwoByte ? 4 : 3;
  if (nLength < nMinimal) return false;
  const std::uint32_t nLast = bAtStartOnly ? 0 : nLength - nMinimal;
  for (std::uint32_t i = 0; i <= nLast;) {
    if (!dialect.IsCSIAt(pData, nLength, i)) {
      ++i;
    } else if (PositionSequenceAt(dialect, pData, nLength, i)) {
      return true;
    } else {
      i += dialect.CSILength();
    }
  }
  return false;
}

enum class EScan { eScanning, ePosition, eData };

// Does a new position sequence end the data at `i` (not the last offset)?
bool PlainPieceEndsAt(const Dialect& dialect, const std::uint8_t* pData, std::uint32_t nLength,
                      std::uint32_t i) {
  if (dialect.bTwoByte) return dialect.IsCSIAt(pData, nLength, i);
  return nLength - i >= 4 && PositionSequenceAt(dialect, pData + i, 4, 0);
}

void PlainEndPiece(const Record& record, std::uint32_t nLength, std::vector<Record>& vecRecords) {
  if (record.nDataLength != 0 && record.nDataLength != nLength) vecRecords.push_back(record);
}

std::vector<Record> PlainPositions(const Dialect& dialect, const std::uint8_t* pData,
                                   std::uint32_t nLength) {
  std::vector<Record> vecRecords;
  EScan eState = EScan::eScanning;
  Record record = {0, 0, 0, 0};
  for (std::uint32_t i = 0; i < nLength;) {
    if (eState == EScan::eScanning) {
      record = Record{0, 0, 0, 0};
      if (dialect.IsCSIAt(pData, nLength, i)) {
        i += dialect.CSILength();
        eState = EScan::ePosition;
      } else if (i == 0) {
        eState = EScan::eData;
      } else {
        ++i;
      }
    } else if (eState == EScan::ePosition) {
      const std::uint8_t ch = pData[i++];
      if (IsDecimal(ch)) {
        if (record.nPositionLength == 0) record.nPositionOffset = i - 1;
        if (++record.nPositionLength == 3) eState = EScan::eScanning;
      } else {
        eState = ch == dialect.chP && record.nPositionLength >= 1 ? EScan::eData : EScan::eScanning;
      }
    } else if (i + 1 < nLength && PlainPieceEndsAt(dialect, pData, nLength, i)) {
      PlainEndPiece(record, nLength, vecRecords);
      eState = EScan::eScanning;
    } else {
      if (record.nDataLength == 0 && record.nPositionLength != 0) record.nDataOffset = i;
      ++record.nDataLength;
      if (++i == nLength) PlainEndPiece(record, nLength, vecRecords);
    }
  }
  return vecRecords;
}

std::vector<unsigned char> PlainExpansion(const Dialect& dialect, const std::uint8_t* pData,
                                          std::uint32_t nLength) {
  std::vector<unsigned char> vecOut;
  if (nLength == 0) return vecOut;
  vecOut.push_back(pData[0]);
  for (std::uint32_t i = 1; i < nLength;) {
    if (!dialect.IsCSIAt(pData, nLength, i)) {
      vecOut.push_back(pData[i++]);
      continue;
    }
    const std::uint32_t nAfter = i + dialect.CSILength();
    const std::uint32_t nDigits = SequenceDigits(pData, nLength, nAfter, dialect.chR);
    std::uint32_t nCount = 0;
    for (std::uint32_t k = 0; k < nDigits; ++k) nCount = nCount * 10 + (pData[nAfter + k] - '0');
    if (nCount == 0) {  // no repeat sequence: the CSI is copied, the rest read afresh
      vecOut.insert(vecOut.end(), pData + i, pData + nAfter);
      i = nAfter;
    } else {
      vecOut.insert(vecOut.end(), nCount - 1, pData[i - 1]);
      i = nAfter + nDigits + 1;
    }
  }
  return vecOut;
}

bool SameRecords(const std::vector<Record>& a, const std::vector<Record>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].nPositionOffset != b[k].nPositionOffset ||
        a[k].nPositionLength != b[k].nPositionLength || a[k].nDataOffset != b[k].nDataOffset ||
        a[k].nDataLength != b[k].nDataLength) {
      return false;
    }
  }
  return true;
}

// ---- The properties

void CheckIsPartialUpdate(const CVellineParser& parser, const Dialect& dialect,
                          const std::uint8_t* pData, std::uint32_t nLength) {
  const bool bAtStart = parser.IsPartialUpdate(pData, nLength, true);
  const bool bAnywhere = parser.IsPartialUpdate(pData, nLength, false);
  VELLINE_FUZZ_CHECK(!bAtStart || bAnywhere);
  VELLINE_FUZZ_CHECK(bAtStart == PositionSequenceAt(dialect, pData, nLength, 0));
  VELLINE_FUZZ_CHECK(bAtStart == PlainIsPartialUpdate(dialect, pData, nLength, true));
  VELLINE_FUZZ_CHECK(bAnywhere == PlainIsPartialUpdate(dialect, pData, nLength, false));
  if (dialect.CSIsMayOverlap()) return;
  bool bFound = false;
  for (std::uint32_t i = 0; i < nLength && !bFound; ++i) {
    bFound = PositionSequenceAt(dialect, pData, nLength, i);
  }
  VELLINE_FUZZ_CHECK(bAnywhere == bFound);
}

void CheckRecord(const CVellineParser& parser, const Dialect& dialect, const std::uint8_t* pData,
                 std::uint32_t nLength, const Record& record, bool bFirst) {
  VELLINE_FUZZ_CHECK(record.nDataLength >= 1);
  VELLINE_FUZZ_CHECK(record.nDataLength < nLength);
  if (record.nPositionLength == 0) {  // leading data: only first, from offset 0
    VELLINE_FUZZ_CHECK(bFirst);
    VELLINE_FUZZ_CHECK(record.nPositionOffset == 0 && record.nDataOffset == 0);
    VELLINE_FUZZ_CHECK(!dialect.IsCSIAt(pData, nLength, 0));
    return;
  }
  VELLINE_FUZZ_CHECK(record.nPositionLength <= 2);
  VELLINE_FUZZ_CHECK(record.nPositionOffset >= dialect.CSILength());
  const std::uint32_t nCSI = record.nPositionOffset - dialect.CSILength();
  VELLINE_FUZZ_CHECK(record.nDataOffset == record.nPositionOffset + record.nPositionLength + 1);
  VELLINE_FUZZ_CHECK(record.nDataOffset <= nLength &&
                     record.nDataLength <= nLength - record.nDataOffset);
  VELLINE_FUZZ_CHECK(SequenceDigits(pData, nLength, record.nPositionOffset, dialect.chP) ==
                     record.nPositionLength);
  VELLINE_FUZZ_CHECK(dialect.IsCSIAt(pData, nLength, nCSI));
  VELLINE_FUZZ_CHECK(parser.IsPartialUpdate(pData + nCSI, nLength - nCSI, true));
}

void CheckPositions(const CVellineParser& parser, const Dialect& dialect, const std::uint8_t* pData,
                    std::uint32_t nLength) {
  const Record sentinel = {7, 7, 7, 7};
  std::vector<Record> vecRecords(1, sentinel);
  parser.GetPartialUpdatePositions(pData, nLength, vecRecords);
  const Record& kept = vecRecords.front();
  VELLINE_FUZZ_CHECK(kept.nPositionOffset == 7 && kept.nPositionLength == 7 &&
                     kept.nDataOffset == 7 && kept.nDataLength == 7);
  std::uint32_t nEnd = 0;  // where the previous record's data ended
  bool bPositioned = false;
  for (std::size_t k = 1; k < vecRecords.size(); ++k) {
    const Record& record = vecRecords[k];
    CheckRecord(parser, dialect, pData, nLength, record, k == 1);
    const std::uint32_t nStart =
        record.nPositionLength == 0 ? 0 : record.nPositionOffset - dialect.CSILength();
    VELLINE_FUZZ_CHECK(k == 1 || nStart >= nEnd);
    nEnd = record.nDataOffset + record.nDataLength;
    bPositioned = bPositioned || record.nPositionLength != 0;
  }
  VELLINE_FUZZ_CHECK(!bPositioned || dialect.CSIsMayOverlap() ||
                     parser.IsPartialUpdate(pData, nLength, false));
  VELLINE_FUZZ_CHECK(SameRecords(std::vector<Record>(vecRecords.begin() + 1, vecRecords.end()),
                                 PlainPositions(dialect, pData, nLength)));
}

void CheckExpansion(const CVellineParser& parser, const Dialect& dialect, const std::uint8_t* pData,
                    std::uint32_t nLength) {
  std::vector<unsigned char> vecOut(3, 0xAB);
  parser.ExpandCompressedOctets(pData, nLength, vecOut);
  std::uint32_t nCSIs = 0;
  for (std::uint32_t i = 1; i < nLength; ++i) {
    if (dialect.IsCSIAt(pData, nLength, i)) ++nCSIs;
  }
  if (nLength == 0) {
    VELLINE_FUZZ_CHECK(vecOut.empty());
    return;
  }
  VELLINE_FUZZ_CHECK(vecOut.front() == pData[0]);
  VELLINE_FUZZ_CHECK(vecOut == PlainExpansion(dialect, pData, nLength));
  if (nCSIs == 0) {
    VELLINE_FUZZ_CHECK(vecOut == std::vector<unsigned char>(pData, pData + nLength));
    return;
  }
  const std::uint64_t nRemovable = static_cast<std::uint64_t>(nCSIs) * (dialect.CSILength() + 3);
  VELLINE_FUZZ_CHECK(vecOut.size() + nRemovable >= nLength);
  VELLINE_FUZZ_CHECK(vecOut.size() <= nLength + 98ull * nCSIs);
  // A null pointer leaves the vector as it was.
  std::vector<unsigned char> vecUntouched(2, 1);
  parser.ExpandCompressedOctets(nullptr, nLength, vecUntouched);
  VELLINE_FUZZ_CHECK(vecUntouched.size() == 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  velline_fuzz::FuzzInput input(pData, nSize);
  Dialect dialect;
  dialect.chOneByteCSI = input.TakeByte();
  dialect.chCSI1 = input.TakeByte();
  dialect.chCSI2 = input.TakeByte();
  dialect.chP = input.TakeByte();
  dialect.chR = input.TakeByte();
  dialect.bTwoByte = (input.TakeByte() & 1) == 0;
  CVellineParser parser(dialect.chOneByteCSI, dialect.chCSI1, dialect.chCSI2, dialect.chP,
                        dialect.chR);
  parser.SetUseTwoByteCSI(dialect.bTwoByte);
  // A copy of the value on the heap of its exact size, so that any read
  // past its end is caught.
  const std::vector<std::uint8_t> vecValue(input.Rest(), input.Rest() + input.RestSize());
  const std::uint8_t* pValue = vecValue.empty() ? nullptr : vecValue.data();
  const std::uint32_t nLength = static_cast<std::uint32_t>(vecValue.size());
  if (pValue == nullptr) {
    VELLINE_FUZZ_CHECK(!parser.IsPartialUpdate(pValue, 0, false));
    return 0;
  }
  CheckIsPartialUpdate(parser, dialect, pValue, nLength);
  CheckPositions(parser, dialect, pValue, nLength);
  CheckExpansion(parser, dialect, pValue, nLength);
  return 0;
}
