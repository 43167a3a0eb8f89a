/*
 * Walks one insert message field by field and turns it into virtual calls on a derived decoder,
 * with a text log written alongside when that is switched on. The outer class forwards to an
 * implementation object that points back to it. For each field the loop delivers the identifier,
 * then has the raw value sorted into a plain value, pieces, an empty partial update or an error.
 * Flags reset at the start of a decode steer it: one ends the loop, one silences events, and one
 * tells whether the last logged name has its value part yet.
 */
#include "vellineutils/feed/kest_velline_decoder.h"

#include <cstring>
#include <string_view>

#include "vellineutils/feed/field_value.h"
#include "vellineutils/feed/insert_reader.h"
#include "vellineutils/feed/protocol_log.h"
#include "vellineutils/norv/byte_words.h"
#include "vellineutils/norv/log.h"

namespace {

const std::size_t c_nLogReserve = 4096;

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

}  // namespace

// ---- CKestVellineDecoderImpl: construction and settings

CKestVellineDecoder::CKestVellineDecoderImpl::CKestVellineDecoderImpl(CKestVellineDecoder* pDecoder)
    : m_bProtocolLogging(false),
      m_bContinueParsing(true),
      m_bNotify(true),
      m_bValueLogged(true),
      m_pDecoder(pDecoder),
      m_bDecoding(false) {}

// Delegating first makes m_pDecoder point at the new owner before the state is copied. The busy
// flag starts out false, so a copy made from inside an event can decode on its own.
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

// Silencing and stopping are separate because the log must still cover the rest of the message:
// with logging on, the loop goes on while the Notify methods skip their events.
void CKestVellineDecoder::CKestVellineDecoderImpl::AbortParsing() {
  m_bNotify = false;
  if (!m_bProtocolLogging) m_bContinueParsing = false;
}

// Switching logging off hides the text without clearing it. Switched on again before another
// decode, the earlier log is back.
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
  // Taken after the busy check and before the flags are reset, so a refused inner call changes
  // nothing that the running decode depends on.
  CDecodeScope scope(m_bDecoding);
  m_bContinueParsing = m_bNotify = m_bValueLogged = true;
  if (m_bProtocolLogging) {
    m_strProtocolLogs.clear();
    if (m_strProtocolLogs.capacity() < c_nLogReserve) m_strProtocolLogs.reserve(c_nLogReserve);
  }
  insert_format::CInsertReader reader(pData, pData ? nLength : 0);
  insert_format::SInsertField field;
  // A field's identifier is delivered when its US arrives, its value when
  // its RS or FS does: a field that the message breaks off after its US
  // gets its identifier only.
  while (m_bContinueParsing && reader.Next(field)) {
    // The identifier is copied into a member because the events take a std::string, and EndField
    // needs it again for its error line.
    m_strFieldId.assign(field.id.data(), field.id.size());
    NotifyFieldId(m_strFieldId);
    // The flag is tested again because OnFieldId may have called AbortParsing; with logging off,
    // the value is then not even expanded.
    if (m_bContinueParsing && field.bHasValue) {
      EndField(field.ValueBytes(), static_cast<std::uint32_t>(field.value.size()), pParser);
    }
  }
  if (reader.Fault()) m_bContinueParsing = false;
  // Closes the last field when no value part followed its name, as when the message breaks off
  // after its US. The flag starts out true, so a message without fields adds nothing here.
  if (m_bProtocolLogging && !m_bValueLogged) m_strProtocolLogs += "[]";
  return m_bContinueParsing && m_bNotify;
}

// ---- CKestVellineDecoderImpl: one field's value

void CKestVellineDecoder::CKestVellineDecoderImpl::EndField(const unsigned char* pRaw,
                                                            std::uint32_t nRaw,
                                                            const CVellineParser* pParser) {
  const unsigned char* pValue = nullptr;
  std::uint32_t nValue = 0;
  switch (insert_format::CFieldValue::Expand(pRaw, nRaw, *pParser, m_vecOctets, m_vecPositions,
                                             &pValue, &nValue)) {
    case insert_format::CFieldValue::eValue:
      NotifyFieldValue(pValue, nValue);
      break;
    case insert_format::CFieldValue::eEmptyPartialUpdate:
      // Nothing is logged and m_bValueLogged stays false, so the field shows as "[]" once the next
      // name or the end of the decode closes it.
      if (m_bNotify) m_pDecoder->OnFieldEmptyPartialUpdate();
      break;
    case insert_format::CFieldValue::ePieces:
      for (const CVellineParser::PartialUpdatePosition& position : m_vecPositions) {
        // Offsets count from pValue as Expand set it, not from pRaw. The loop runs on after an
        // abort; the notify flag drops the remaining events, while the log still gets its pieces.
        NotifyFieldPartialUpdate(pValue + position.nDataOffset,
                                 insert_format::PiecePosition(pValue, position),
                                 position.nDataLength);
      }
      break;
    default:
      // An undecodable partial update costs that field alone: the loop goes on with the next field
      // and the result of the decode is not affected.
      norv::LogErr("Unable to decode partial update for field %s", m_strFieldId.c_str());
      break;
  }
}

// ---- CKestVellineDecoderImpl: events and their log text

void CKestVellineDecoder::CKestVellineDecoderImpl::NotifyFieldId(const std::string& strFieldId) {
  // The event comes before the logging test, so a switch flipped inside the event already counts
  // for this step.
  if (m_bNotify) m_pDecoder->OnFieldId(strFieldId);
  if (!m_bProtocolLogging) return;
  if (!m_bValueLogged) protocol_log::AppendNoValue(m_strProtocolLogs);
  protocol_log::AppendFieldName(m_strProtocolLogs, m_pDecoder->LookupFieldName(strFieldId));
  m_bValueLogged = false;
}

void CKestVellineDecoder::CKestVellineDecoderImpl::NotifyFieldValue(const unsigned char* pData,
                                                                    std::uint32_t nLength) {
  if (m_bNotify) m_pDecoder->OnFieldValue(pData, nLength);
  // If logging is switched on from inside OnFieldValue, no name was logged and the flag is still
  // true, so the value is left out instead of standing without its name.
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
  // Scratch buffers and the busy flag are left as they are, and events keep going to the object
  // assigned to.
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
