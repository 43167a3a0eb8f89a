/*
 * Cuts a stream into messages and reads a single message field by field, in place over the
 * caller's bytes. The splitter looks only for GS and FS and keeps its place as stream offsets, so
 * a message may arrive over several calls. The reader takes the header in its constructor; each
 * Next then yields a field until the FS, the end of the bytes or a fault sets eDone, which is
 * final. Field lengths are checked on whole runs between separators, which must give the same
 * faults as counting byte by byte.
 */
#include "vellineutils/feed/insert_reader.h"

#include <cstring>

#include "vellineutils/norv/byte_words.h"

namespace insert_format {
namespace {

// A section fails when one more byte arrives while its count is this high.
constexpr std::size_t c_nHeaderLimit = c_nMaxHeader + 1;
constexpr std::size_t c_nIdentifierLimit = c_nMaxFieldId + 1;
constexpr std::size_t c_nValueLimit = c_nMaxValue + 1;

// The first of FS, GS, RS and US from `i` on, or `nEnd`: the bytes whose
// top six bits are those of FS.
std::size_t FindSeparator(const unsigned char* pData, std::size_t i, std::size_t nEnd) {
  return norv::FindMaskedByte(pData, i, nEnd, 0xFC, c_chFS);
}

// The first FS or GS from `i` on, or `nEnd`.
std::size_t FindFSOrGS(const unsigned char* pData, std::size_t i, std::size_t nEnd) {
  // 0xFE ignores the lowest bit, so 0x1C and 0x1D both match FS, while 0x1E and 0x1F both become
  // 0x1E and are passed over.
  return norv::FindMaskedByte(pData, i, nEnd, 0xFE, c_chFS);
}

std::size_t FindGS(const unsigned char* pData, std::size_t i, std::size_t nEnd) {
  // The test of `i` keeps memchr from being called on an empty range, where the pointer may be
  // null.
  const void* pGS = i < nEnd ? std::memchr(pData + i, c_chGS, nEnd - i) : nullptr;
  return pGS ? static_cast<std::size_t>(static_cast<const unsigned char*>(pGS) - pData) : nEnd;
}

// Whether a run of `nRun` ordinary bytes from a section's start fails at
// its limit: when its last byte, or the byte after it (bMore), arrives
// with the count at the limit.
bool RunFails(std::size_t nRun, std::size_t nLimit, bool bMore) {
  // With the identifier's limit of 112, a run of 113 fails whatever follows. A run of exactly 112
  // fails if a separator comes next, but not if the bytes end there.
  return nRun > nLimit || (bMore && nRun == nLimit);
}

}  // namespace

const char* SeparatorName(unsigned char ch) {
  switch (ch) {
    case c_chFS:
      return "FS";
    case c_chGS:
      return "GS";
    case c_chRS:
      return "RS";
    case c_chUS:
      return "US";
    default:
      return nullptr;
  }
}

// ---- CMessageSplitter

CMessageSplitter::EStep CMessageSplitter::Next(const unsigned char* pData, std::size_t nLength,
                                               bool bFinal, SMessageSpan& span) {
  const std::size_t nEnd = m_nBase + nLength;
  if (m_nGS == c_nNoOffset) {
    m_nScan = m_nBase + FindGS(pData, m_nScan - m_nBase, nLength);
    if (m_nScan == nEnd) {
      if (!bFinal) return eNeedMore;
      span = SMessageSpan();
      span.nStart = m_nStart;
      span.nEnd = nEnd;
      // Taking the stray bytes here makes a further final call return eEnd with an empty span.
      m_nStart = nEnd;
      return eEnd;
    }
    // The scan moves past the message's own GS, which would otherwise be recorded as the inner
    // one.
    m_nGS = m_nScan++;
  }
  bool bComplete = false;
  for (;;) {
    const std::size_t i = m_nBase + FindFSOrGS(pData, m_nScan - m_nBase, nLength);
    if (i == nEnd) {
      // Remembered so that the next call goes on with the new bytes instead of starting again at
      // the GS.
      m_nScan = nEnd;
      if (!bFinal) return eNeedMore;
      break;
    }
    m_nScan = i + 1;
    if (pData[i - m_nBase] == c_chFS) {
      bComplete = true;
      break;
    }
    if (m_nInnerGS == c_nNoOffset) m_nInnerGS = i;
  }
  span.nStart = m_nStart;
  span.nGS = m_nGS;
  span.nEnd = m_nScan;
  span.nInnerGS = m_nInnerGS;
  span.bComplete = bComplete;
  // Must come after the span is filled, because it overwrites the start and both GS offsets.
  Restart(m_nScan);
  return eMessage;
}

void CMessageSplitter::Restart(std::size_t nStart) {
  m_nStart = m_nScan = nStart;
  m_nGS = m_nInnerGS = c_nNoOffset;
}

// ---- CInsertReader

CInsertReader::CInsertReader(const unsigned char* pData, std::size_t nLength, std::size_t nBase)
    : m_pData(pData), m_nLength(pData ? nLength : 0), m_nBase(nBase) {
  ReadHeader();
}

std::size_t CInsertReader::GSOffset() const {
  // The marker for "none" is passed on as it is; adding the base would turn it into an ordinary
  // offset.
  return m_nGS == c_nNoOffset ? c_nNoOffset : m_nBase + m_nGS;
}

bool CInsertReader::Fail(SReadFault::ESection eSection, std::size_t nOffset, const char* szReason) {
  m_fault.eSection = eSection;
  m_fault.nOffset = m_nBase + nOffset;
  m_fault.nField = eSection == SReadFault::eHeader ? 0 : m_nField;
  m_fault.szReason = szReason;
  m_bFault = true;
  m_eState = eDone;
  m_nEnd = nOffset + 1;
  // Always false, so that Next can return a failure directly.
  return false;
}

bool CInsertReader::FailSeparator(SReadFault::ESection eSection, std::size_t nOffset) {
  static const char* const c_aszHeader[] = {"FS in the header", "GS in the header"};
  static const char* const c_aszIdentifier[] = {"FS in the identifier", "GS in the identifier",
                                                "RS in the identifier"};
  // FS, GS and RS give 0, 1 and 2. The header table has no third entry, as an RS ends the header
  // and never comes here; a US must not come here either.
  const std::size_t nIndex = m_pData[nOffset] - c_chFS;
  return Fail(eSection, nOffset,
              eSection == SReadFault::eHeader ? c_aszHeader[nIndex] : c_aszIdentifier[nIndex]);
}

void CInsertReader::ReadHeader() {
  m_nGS = FindGS(m_pData, 0, m_nLength);
  if (m_nGS == m_nLength) {
    m_nGS = c_nNoOffset;
    m_nEnd = m_nLength;
    return;
  }
  m_nHeaderStart = m_nGS + 1;
  std::size_t nCount = 0;
  std::size_t i = m_nHeaderStart;
  for (; i < m_nLength; ++i) {
    const unsigned char ch = m_pData[i];
    // Tested before the byte is looked at, so that with 32 bytes counted even an RS or a US is a
    // fault.
    if (nCount == c_nHeaderLimit) {
      Fail(SReadFault::eHeader, i, "longer than 31 bytes (US not counted)");
      break;
    }
    if (ch == c_chRS) break;
    if (ch == c_chFS || ch == c_chGS) {
      FailSeparator(SReadFault::eHeader, i);
      break;
    }
    if (ch != c_chUS) ++nCount;
  }
  m_header =
      std::string_view(reinterpret_cast<const char*>(m_pData) + m_nHeaderStart, i - m_nHeaderStart);
  if (m_bFault) return;
  m_nEnd = i < m_nLength ? i + 1 : m_nLength;
  m_nPos = m_nEnd;
  // Without a fault, a loop that stopped early stopped at the RS. A header cut off by the end of
  // the bytes stays in eDone and yields no fields.
  if (i < m_nLength) m_eState = eFields;
}

bool CInsertReader::Next(SInsertField& field) {
  if (m_eState != eFields) return false;
  const unsigned char* const pData = m_pData;
  const std::size_t nLength = m_nLength;
  const std::size_t nIdStart = m_nPos;
  ++m_nField;
  std::size_t i = FindSeparator(pData, nIdStart, nLength);
  // The length comes before the kind of separator: 112 bytes and then an RS is "longer than 111
  // bytes", not "RS in the identifier".
  if (RunFails(i - nIdStart, c_nIdentifierLimit, i < nLength)) {
    return Fail(SReadFault::eIdentifier, nIdStart + c_nIdentifierLimit, "longer than 111 bytes");
  }
  if (i == nLength) {
    m_eState = eDone;
    m_nEnd = nLength;
    return false;
  }
  if (pData[i] != c_chUS) return FailSeparator(SReadFault::eIdentifier, i);
  field.nField = m_nField;
  field.id = std::string_view(reinterpret_cast<const char*>(pData) + nIdStart, i - nIdStart);
  field.nIdOffset = m_nBase + nIdStart;
  field.bHasValue = false;
  // The value: the run after its last US or GS.
  std::size_t nValueStart = i + 1;
  for (;;) {
    i = FindSeparator(pData, nValueStart, nLength);
    const std::size_t nRun = i - nValueStart;
    if (RunFails(nRun, c_nValueLimit, i < nLength)) {
      field.value = std::string_view(reinterpret_cast<const char*>(pData) + nValueStart, nRun);
      field.nValueOffset = m_nBase + nValueStart;
      Fail(SReadFault::eValue, nValueStart + c_nValueLimit, "longer than 479 bytes");
      // True in spite of the fault, so that the caller still gets the identifier; the next call
      // returns false.
      return true;
    }
    if (i == nLength || pData[i] == c_chRS || pData[i] == c_chFS) break;
    // Moving the start drops the bytes before it and restarts the length count: "ab" US "cd" RS
    // gives "cd".
    nValueStart = i + 1;  // US or GS
  }
  field.value =
      std::string_view(reinterpret_cast<const char*>(pData) + nValueStart, i - nValueStart);
  field.nValueOffset = m_nBase + nValueStart;
  if (i == nLength) {
    m_eState = eDone;
    m_nEnd = nLength;
    return true;
  }
  field.bHasValue = true;
  m_nPos = m_nEnd = i + 1;
  if (pData[i] == c_chFS) {
    m_eState = eDone;
    m_bSawFS = true;
  }
  return true;
}

}  // namespace insert_format
