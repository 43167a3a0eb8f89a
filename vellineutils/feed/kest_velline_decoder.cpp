#include "vellineutils/feed/kest_velline_decoder.h"

#include <cstring>
#include <string_view>

#include "vellineutils/feed/insert_format.h"
#include "vellineutils/feed/protocol_log.h"
#include "vellineutils/norv/byte_words.h"
#include "vellineutils/norv/log.h"

namespace {

using insert_format::c_chFS;
using insert_format::c_chGS;
using insert_format::c_chRS;
using insert_format::c_chUS;

// A section fails when one more byte arrives while its count is already
// this high.
const std::uint32_t c_nHeaderLimit = insert_format::c_nMaxHeader + 1;
const std::uint32_t c_nIdentifierLimit = insert_format::c_nMaxFieldId + 1;
const std::uint32_t c_nValueLimit = insert_format::c_nMaxValue + 1;

const std::size_t c_nLogReserve = 4096;

enum class EDecode { ePrefix, eHeader, eIdentifier, eValue, eDone };

// The offset of the first separator from `i` on, or `nLength`. FS, GS, RS
// and US are the bytes whose top six bits are those of FS (0x1C to 0x1F).
// Many bytes at a time, since values are long runs of ordinary bytes.
std::uint32_t FindSeparator(const unsigned char* pData, std::uint32_t nLength, std::uint32_t i) {
  return static_cast<std::uint32_t>(norv::FindMaskedByte(pData, i, nLength, 0xFC, c_chFS));
}

// Marks a decoder busy for the length of one decode, also when an event
// throws.
class CDecodeScope {
 public:
  explicit CDecodeScope(bool& bDecoding) : m_bDecoding(bDecoding) { m_bDecoding = true; }
  ~CDecodeScope() { m_bDecoding = false; }
  CDecodeScope(const CDecodeScope&) = delete;
  CDecodeScope& operator=(const CDecodeScope&) = delete;

 private:
  bool& m_bDecoding;
};

// Notes where a section starts at its first byte; false when the section is
// already at its limit, which fails the decode.
bool AdmitSectionByte(std::uint32_t i, std::uint32_t& nStart, std::uint32_t nCount,
                      std::uint32_t nLimit) {
  if (nCount == 0) nStart = i;
  return nCount < nLimit;
}

std::uint32_t PositionValue(const unsigned char* pDigits, std::uint32_t nDigits) {
  std::uint32_t nValue = 0;
  for (std::uint32_t k = 0; k < nDigits; ++k) nValue = nValue * 10 + (pDigits[k] - '0');
  return nValue;
}

}  // namespace

struct CKestVellineDecoder::CKestVellineDecoderImpl::Cursor {
  const unsigned char* pData;
  const CVellineParser* pParser;
  EDecode eState;
  std::uint32_t nHeaderCount;
  std::uint32_t nIdentifierStart;
  std::uint32_t nIdentifierCount;
  std::uint32_t nValueStart;
  std::uint32_t nValueCount;

  void ResetSections() {
    nIdentifierStart = nIdentifierCount = nValueStart = nValueCount = 0;
  }
};

// ---- CKestVellineDecoderImpl: construction and settings

CKestVellineDecoder::CKestVellineDecoderImpl::CKestVellineDecoderImpl(
    CKestVellineDecoder* pDecoder)
    : m_bProtocolLogging(false),
      m_bContinueParsing(true),
      m_bNotify(true),
      m_bValueLogged(true),
      m_pDecoder(pDecoder),
      m_bDecoding(false) {}

CKestVellineDecoder::CKestVellineDecoderImpl::CKestVellineDecoderImpl(
    CKestVellineDecoder* pDecoder, const CKestVellineDecoderImpl& other)
    : CKestVellineDecoderImpl(pDecoder) {
  CopyStateFrom(other);
}

CKestVellineDecoder::CKestVellineDecoderImpl::~CKestVellineDecoderImpl() = default;

void CKestVellineDecoder::CKestVellineDecoderImpl::CopyStateFrom(
    const CKestVellineDecoderImpl& other) {
  m_bProtocolLogging = other.m_bProtocolLogging;
  m_bContinueParsing = other.m_bContinueParsing;
  m_bNotify = other.m_bNotify;
  m_bValueLogged = other.m_bValueLogged;
  m_strProtocolLogs = other.m_strProtocolLogs;
}

void CKestVellineDecoder::CKestVellineDecoderImpl::AbortParsing() {
  m_bNotify = false;
  if (!m_bProtocolLogging) m_bContinueParsing = false;
}

const char* CKestVellineDecoder::CKestVellineDecoderImpl::GetProtocolLogs() const {
  return m_bProtocolLogging ? m_strProtocolLogs.c_str() : "";
}

// ---- CKestVellineDecoderImpl: the decode loop

bool CKestVellineDecoder::CKestVellineDecoderImpl::ParseInsert(const unsigned char* pData,
                                                               std::uint32_t nLength,
                                                               const CVellineParser* pParser) {
  // A decode started from one of our own events would overwrite the buffers
  // that the running decode is delivering.
  if (m_bDecoding) return false;
  CDecodeScope scope(m_bDecoding);
  m_bContinueParsing = m_bNotify = m_bValueLogged = true;
  if (m_bProtocolLogging) {
    m_strProtocolLogs.clear();
    if (m_strProtocolLogs.capacity() < c_nLogReserve) m_strProtocolLogs.reserve(c_nLogReserve);
  }
  if (pData == nullptr) nLength = 0;
  Cursor cursor = {pData, pParser, EDecode::ePrefix, 0, 0, 0, 0, 0};
  // Bytes after FS are ignored, so the loop need not visit them. The prefix
  // and the ordinary bytes of an identifier or a value are taken as whole
  // runs: no event can come before the byte that ends them.
  std::uint32_t i = 0;
  while (i < nLength && m_bContinueParsing && cursor.eState != EDecode::eDone) {
    switch (cursor.eState) {
      case EDecode::ePrefix: i = SkipPrefix(pData, nLength, i, cursor); break;
      case EDecode::eHeader: StepHeader(cursor, pData[i++]); break;
      case EDecode::eIdentifier: i = StepRun(cursor, i, nLength, false); break;
      case EDecode::eValue: i = StepRun(cursor, i, nLength, true); break;
      case EDecode::eDone: break;  // not reached
    }
  }
  if (m_bProtocolLogging && !m_bValueLogged) m_strProtocolLogs += "[]";
  return m_bContinueParsing && m_bNotify;
}

void CKestVellineDecoder::CKestVellineDecoderImpl::StepHeader(Cursor& cursor,
                                                              unsigned char chByte) {
  if (cursor.nHeaderCount == c_nHeaderLimit || chByte == c_chFS || chByte == c_chGS) {
    m_bContinueParsing = false;
  } else if (chByte == c_chRS) {
    cursor.eState = EDecode::eIdentifier;
  } else if (chByte != c_chUS) {
    ++cursor.nHeaderCount;
  }
}

void CKestVellineDecoder::CKestVellineDecoderImpl::StepIdentifier(Cursor& cursor,
                                                                  std::uint32_t i,
                                                                  unsigned char chByte) {
  if (!AdmitSectionByte(i, cursor.nIdentifierStart, cursor.nIdentifierCount,
                        c_nIdentifierLimit)) {
    m_bContinueParsing = false;
    return;
  }
  if (chByte == c_chUS) {
    m_strFieldId.assign(reinterpret_cast<const char*>(cursor.pData + cursor.nIdentifierStart),
                        cursor.nIdentifierCount);
    cursor.eState = EDecode::eValue;
    NotifyFieldId(m_strFieldId);
  } else if (chByte == c_chFS || chByte == c_chGS || chByte == c_chRS) {
    m_bContinueParsing = false;
  } else {
    ++cursor.nIdentifierCount;
  }
}

std::uint32_t CKestVellineDecoder::CKestVellineDecoderImpl::SkipPrefix(
    const unsigned char* pData, std::uint32_t nLength, std::uint32_t i, Cursor& cursor) {
  const void* pGS = std::memchr(pData + i, c_chGS, nLength - i);
  if (pGS == nullptr) return nLength;
  cursor.eState = EDecode::eHeader;
  return static_cast<std::uint32_t>(static_cast<const unsigned char*>(pGS) - pData) + 1;
}

// The ordinary bytes from `i` up to the next separator are counted into the
// identifier or the value at once; the decode fails where one of them
// arrives while the count is at its limit. The separator is then taken by
// itself.
std::uint32_t CKestVellineDecoder::CKestVellineDecoderImpl::StepRun(Cursor& cursor,
                                                                    std::uint32_t i,
                                                                    std::uint32_t nLength,
                                                                    bool bValue) {
  std::uint32_t& nStart = bValue ? cursor.nValueStart : cursor.nIdentifierStart;
  std::uint32_t& nCount = bValue ? cursor.nValueCount : cursor.nIdentifierCount;
  const std::uint32_t nLimit = bValue ? c_nValueLimit : c_nIdentifierLimit;
  const std::uint32_t nEnd = FindSeparator(cursor.pData, nLength, i);
  if (nEnd > i) {
    if (nCount == 0) nStart = i;
    if (nEnd - i > nLimit - nCount) {
      m_bContinueParsing = false;
      return nEnd;
    }
    nCount += nEnd - i;
  }
  if (nEnd == nLength) return nEnd;
  if (bValue) {
    StepValue(cursor, nEnd, cursor.pData[nEnd]);
  } else {
    StepIdentifier(cursor, nEnd, cursor.pData[nEnd]);
  }
  return nEnd + 1;
}

void CKestVellineDecoder::CKestVellineDecoderImpl::StepValue(Cursor& cursor, std::uint32_t i,
                                                             unsigned char chByte) {
  if (!AdmitSectionByte(i, cursor.nValueStart, cursor.nValueCount, c_nValueLimit)) {
    m_bContinueParsing = false;
    return;
  }
  if (chByte == c_chRS || chByte == c_chFS) {
    EndField(cursor.pData + cursor.nValueStart, cursor.nValueCount, cursor.pParser);
    cursor.eState = chByte == c_chRS ? EDecode::eIdentifier : EDecode::eDone;
    cursor.ResetSections();
  } else if (chByte == c_chUS || chByte == c_chGS) {
    cursor.ResetSections();
  } else {
    ++cursor.nValueCount;
  }
}

// ---- CKestVellineDecoderImpl: one field's value

void CKestVellineDecoder::CKestVellineDecoderImpl::EndField(const unsigned char* pRaw,
                                                            std::uint32_t nRaw,
                                                            const CVellineParser* pParser) {
  // Without a CSI a value holds no repeat and no position sequence: it is
  // delivered as it stands, uncopied. Most values of a quote feed are such.
  if (nRaw > 0 &&
      norv::FindMaskedByte(pRaw, 0, nRaw, 0xFF, pParser->CSIFirstByte()) == nRaw) {
    NotifyFieldValue(pRaw, nRaw);
    return;
  }
  const bool bPartial = pParser->IsPartialUpdate(pRaw, nRaw, false);
  if (nRaw > 0) {
    pParser->ExpandCompressedOctets(pRaw, nRaw, m_vecOctets);
  } else {
    m_vecOctets.assign(1, 0);
  }
  const std::uint32_t nExpanded = static_cast<std::uint32_t>(m_vecOctets.size());
  if (!bPartial) {
    NotifyFieldValue(m_vecOctets.data(), nExpanded);
  } else if (!DecodePartialUpdate(m_vecOctets.data(), nExpanded, pParser)) {
    norv::LogErr("Unable to decode partial update for field %s", m_strFieldId.c_str());
  }
}

bool CKestVellineDecoder::CKestVellineDecoderImpl::DecodePartialUpdate(
    const unsigned char* pData, std::uint32_t nLength, const CVellineParser* pParser) {
  m_vecPositions.clear();
  pParser->GetPartialUpdatePositions(pData, nLength, m_vecPositions);
  if (m_vecPositions.empty()) {
    if (m_bNotify) m_pDecoder->OnFieldEmptyPartialUpdate();
    return true;
  }
  // Plain data before the first position sequence has no position to be
  // placed at; delivering only the rest would leave the field inconsistent.
  if (m_vecPositions.front().nPositionLength == 0) return false;
  for (const CVellineParser::PartialUpdatePosition& position : m_vecPositions) {
    const std::uint32_t nPosition =
        PositionValue(pData + position.nPositionOffset, position.nPositionLength);
    NotifyFieldPartialUpdate(pData + position.nDataOffset, nPosition, position.nDataLength);
  }
  return true;
}

// ---- CKestVellineDecoderImpl: events and their log text

void CKestVellineDecoder::CKestVellineDecoderImpl::NotifyFieldId(const std::string& strFieldId) {
  if (m_bNotify) m_pDecoder->OnFieldId(strFieldId);
  if (!m_bProtocolLogging) return;
  if (!m_bValueLogged) protocol_log::AppendNoValue(m_strProtocolLogs);
  protocol_log::AppendFieldName(m_strProtocolLogs, m_pDecoder->LookupFieldName(strFieldId));
  m_bValueLogged = false;
}

void CKestVellineDecoder::CKestVellineDecoderImpl::NotifyFieldValue(const unsigned char* pData,
                                                                    std::uint32_t nLength) {
  if (m_bNotify) m_pDecoder->OnFieldValue(pData, nLength);
  if (!m_bProtocolLogging || m_bValueLogged) return;
  protocol_log::AppendValue(m_strProtocolLogs,
                            std::string_view(reinterpret_cast<const char*>(pData), nLength));
  m_bValueLogged = true;
}

void CKestVellineDecoder::CKestVellineDecoderImpl::NotifyFieldPartialUpdate(
    const unsigned char* pData, std::uint32_t nPosition, std::uint32_t nLength) {
  if (m_bNotify) m_pDecoder->OnFieldPartialUpdate(pData, nPosition, nLength);
  if (!m_bProtocolLogging) return;
  protocol_log::AppendPiece(m_strProtocolLogs, nPosition,
                            std::string_view(reinterpret_cast<const char*>(pData), nLength));
  m_bValueLogged = true;
}

// ---- CKestVellineDecoder

CKestVellineDecoder::CKestVellineDecoder() : m_impl(this) {}

CKestVellineDecoder::CKestVellineDecoder(const CKestVellineDecoder& other)
    : m_impl(this, other.m_impl) {}

CKestVellineDecoder& CKestVellineDecoder::operator=(const CKestVellineDecoder& other) {
  if (this != &other) m_impl.CopyStateFrom(other.m_impl);
  return *this;
}

CKestVellineDecoder::~CKestVellineDecoder() = default;

void CKestVellineDecoder::EnableProtocolLogging(bool bEnable) {
  m_impl.EnableProtocolLogging(bEnable);
}

const char* CKestVellineDecoder::GetProtocolLogs() { return m_impl.GetProtocolLogs(); }

bool CKestVellineDecoder::ParseInsert(const unsigned char* pData, std::uint32_t nLength,
                                      const CVellineParser* pParser) {
  return m_impl.ParseInsert(pData, nLength, pParser);
}

void CKestVellineDecoder::AbortParsing() { m_impl.AbortParsing(); }

void CKestVellineDecoder::OnFieldEmptyPartialUpdate() {
  norv::LogDbg("Empty partial update ignored");
}

const std::string& CKestVellineDecoder::LookupFieldName(const std::string& strFieldId) {
  return strFieldId;
}
