/*
 * Turns the events of the library's decoder into fields that can be walked, named and logged.
 * Decode runs the format check alone; the first call that needs fields parses the message, where
 * OnFieldId opens a field and the value handlers fill it. When the held fields pass the byte
 * limit, a single reused slot takes over, and later walks parse the message again.
 * MakeDecodingHandler connects this to the tool's input, reporting a decode error before it passes
 * the message on.
 */
#include "messages/naming_decoder.h"

#include <memory>
#include <utility>

#include "cli/field_key.h"
#include "vellineutils/feed/insert_format.h"

void AppendLogText(const CDecodedField& field, const std::string& strName, std::string& strText) {
  protocol_log::AppendFieldName(strText, strName);
  switch (field.m_eKind) {
    case CDecodedField::eValue:
      // The decoder's empty value, the single byte 0, is held as empty.
      protocol_log::AppendValue(strText, field.m_strValue);
      return;
    case CDecodedField::ePartialUpdate:
      for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
        protocol_log::AppendPiece(strText, piece.m_nPosition, piece.m_strData);
      }
      return;
    // These three kinds give the same log text; only m_eKind tells them apart.
    case CDecodedField::eNoValue:
    case CDecodedField::eEmptyPartialUpdate:
    case CDecodedField::eDroppedPartialUpdate:
      protocol_log::AppendNoValue(strText);
      return;
  }
}

CNamingDecoder::CNamingDecoder(const CAppendixA* pDictionary, bool bProtocolLog,
                               std::size_t nMostHeldBytes)
    : m_pDictionary(pDictionary), m_bProtocolLog(bProtocolLog), m_nMostHeldBytes(nMostHeldBytes) {}

bool CNamingDecoder::Decode(std::string_view message, const CVellineParser& parser) {
  m_message = message;
  m_pParser = &parser;
  // The slots of m_vecFields are not cleared: only the first m_nFields belong to the current
  // message, and the rest are leftovers that OnFieldId reuses.
  m_nFields = 0;
  m_bHolding = true;
  m_nHeldBytes = 0;
  m_bFieldsRead = false;
  // The format check finds exactly the messages that the decoder rejects.
  m_bError = insert_format::FindFormatFault(reinterpret_cast<const unsigned char*>(message.data()),
                                            message.size(), m_error);
  return !m_bError;
}

void CNamingDecoder::ReadFields() {
  if (m_bFieldsRead) return;
  m_bFieldsRead = true;
  // Set again for each message, since NextField turns the log off partway through a message too
  // large to hold.
  EnableProtocolLogging(m_bProtocolLog);
  const CDecodeLogScope scope(m_eDecodeLog);
  ParseMessage();
  // No further OnFieldId comes to close the last field.
  CloseField(true);
}

void CNamingDecoder::CloseField(bool bLast) {
  // A field that received an event already has its final kind. With no fields, m_pCurrent may be
  // null or left from an earlier message, so the count is tested first.
  if (m_nFields == 0 || m_pCurrent->m_eKind != CDecodedField::eNoValue) return;
  // The last field's value ended when the message decoded up to its FS.
  const bool bEnded = !bLast || (!m_bError && !m_message.empty() &&
                                 m_message.back() == static_cast<char>(insert_format::c_chFS));
  // For a value whose data precedes its first position, a following RS and field, or a closing FS,
  // makes it dropped; if the message is cut short there, it stays eNoValue.
  if (bEnded) m_pCurrent->m_eKind = CDecodedField::eDroppedPartialUpdate;
}

void CNamingDecoder::DecodeAgain(const std::function<void(const CDecodedField&)>& fnField) {
  // The same events as the first time, the protocol log still off.
  struct CRestore {
    const std::function<void(const CDecodedField&)>*& m_pfn;
    // Runs also when fnField throws. A pointer left set would outlive the function it points to,
    // and the next parse would call it from OnFieldId.
    ~CRestore() { m_pfn = nullptr; }
  } restore{m_pfnField};
  m_pfnField = &fnField;
  m_nFields = 0;
  // The first parse has already logged its lines; silence keeps them from appearing twice.
  const CDecodeLogScope scope(CDecodeLogScope::eSilent);
  ParseMessage();
  CloseField(true);
  // OnFieldId hands on a field when the next one begins, so the last is handed on here.
  if (m_nFields != 0) fnField(*m_pCurrent);
}

bool CNamingDecoder::ParseMessage() {
  // The raw reader only moves forward, so each parse must start it afresh to stay in step with the
  // field count.
  m_rawReader.reset();
  m_rawField = insert_format::SInsertField();
  return ParseInsert(reinterpret_cast<const unsigned char*>(m_message.data()),
                     static_cast<std::uint32_t>(m_message.size()), m_pParser);
}

bool CNamingDecoder::RawValueIsEmpty() {
  if (!m_rawReader) {
    m_rawReader.emplace(reinterpret_cast<const unsigned char*>(m_message.data()), m_message.size());
  }
  // Catches up with the current field. If the first such question comes at field 3, the reader
  // steps over 1 and 2 and stops at 3; a later one at field 5 goes on from there.
  while (m_rawField.nField < m_nFields && m_rawReader->Next(m_rawField)) {
  }
  // The numbers differ if the reader ran out before the current field; the value then counts as
  // not empty.
  return m_rawField.nField == m_nFields && m_rawField.value.empty();
}

void CNamingDecoder::ForEachLogPart(const std::function<void(std::string_view)>& fnText) {
  if (!m_bProtocolLog) return;
  // Must come before the test of m_bHolding, which this parse may set to false.
  ReadFields();
  if (m_bHolding) {
    fnText(GetProtocolLogs());
    return;
  }
  std::string strText;
  ForEachField([&](const CDecodedField& field) {
    strText.clear();
    AppendLogText(field, field.m_pItem ? field.m_pItem->strName : field.m_strId, strText);
    fnText(strText);
  });
}

CDecodedField& CNamingDecoder::NextField() {
  // Tested only when a field begins, so the data of the latest field can pass the limit before the
  // next test. With a limit of 0 the first field already fails it, and nothing is held.
  if (m_bHolding && m_nHeldBytes + sizeof(CDecodedField) > m_nMostHeldBytes) {
    // The library's log would grow with the message: it is made field by
    // field when asked for.
    m_bHolding = false;
    EnableProtocolLogging(false);
  }
  if (!m_bHolding) return m_unheld;
  m_nHeldBytes += sizeof(CDecodedField);
  if (m_nFields == m_vecFields.size()) m_vecFields.emplace_back();
  // OnFieldId raises m_nFields after this call, so field number 1 goes to slot 0.
  return m_vecFields[m_nFields];
}

void CNamingDecoder::OnFieldId(const std::string& strFieldId) {
  CloseField(false);
  // Decoding again: the field before has had all its events.
  if (m_pfnField && m_nFields != 0) (*m_pfnField)(*m_pCurrent);
  // For an unheld message this is the same slot as the field before, so that field must be closed
  // and handed on first.
  CDecodedField& field = NextField();
  field.m_nNumber = ++m_nFields;
  m_pCurrent = &field;
  m_nHeldBytes += strFieldId.size();
  // Messages of a capture mostly repeat their fields in the same order: the
  // slot often holds this identifier and its record from the last message.
  if (field.m_strId != strFieldId) {
    field.m_strId = strFieldId;
    // The identifier and its record change together, which is what lets an equal identifier skip
    // the lookup.
    field.m_pItem = Lookup(strFieldId);
  }
  // Stays so until a value event arrives; CloseField takes a kind still unset as a sign of a
  // dropped update.
  field.m_eKind = CDecodedField::eNoValue;
  field.m_strValue.clear();
  field.m_vecPieces.clear();
}

void CNamingDecoder::OnFieldValue(const unsigned char* pData, std::uint32_t nLength) {
  CDecodedField& field = *m_pCurrent;
  field.m_eKind = CDecodedField::eValue;
  // The decoder hands an empty value over as the single byte 0, as it does
  // that byte itself.
  if (nLength == 1 && pData[0] == 0 && RawValueIsEmpty()) return;
  field.m_strValue.assign(reinterpret_cast<const char*>(pData), nLength);
  m_nHeldBytes += nLength;
}

void CNamingDecoder::OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                                          std::uint32_t nLength) {
  CDecodedField& field = *m_pCurrent;
  field.m_eKind = CDecodedField::ePartialUpdate;
  // One event comes per piece, so the pieces collect here until the next field begins.
  field.m_vecPieces.push_back(
      {nPosition, std::string(reinterpret_cast<const char*>(pData), nLength)});
  m_nHeldBytes += sizeof(CDecodedField::CPiece) + nLength;
}

void CNamingDecoder::OnFieldEmptyPartialUpdate() {
  m_pCurrent->m_eKind = CDecodedField::eEmptyPartialUpdate;
  CKestVellineDecoder::OnFieldEmptyPartialUpdate();
}

const Appendix_AItem* CNamingDecoder::Lookup(const std::string& strFieldId) {
  if (!m_pDictionary) return nullptr;
  const auto found = m_mapLookedUp.find(strFieldId);
  // A null result is remembered too, so an unknown identifier is not searched for again while the
  // map keeps it.
  if (found != m_mapLookedUp.end()) return found->second;
  // Bounded, for an input of ever new identifiers.
  if (m_mapLookedUp.size() == 4096) m_mapLookedUp.clear();
  return m_mapLookedUp[strFieldId] = FindFieldByKey(*m_pDictionary, strFieldId);
}

// Returns a reference to the record's name or to the argument itself, so the result must not
// outlive the argument.
const std::string& CNamingDecoder::LookupFieldName(const std::string& strFieldId) {
  const Appendix_AItem* pItem = Lookup(strFieldId);
  return pItem ? pItem->strName : strFieldId;
}

std::string DecodeErrorText(const CInsertMessage& message, CNamingDecoder& decoder) {
  const CDecodeError* pError = decoder.Error();
  if (!pError) return "decode error";
  std::string strText =
      std::string("decode error in the ") + insert_format::SectionName(pError->eSection);
  if (pError->nField != 0) {
    strText += " of field " + std::to_string(pError->nField);
    // The name is added only if the failing field is the last one decoded, as LastField would
    // otherwise name another field.
    if (pError->eSection == CDecodeError::eValue && decoder.FieldCount() == pError->nField) {
      const CDecodedField& field = *decoder.LastField();
      strText += " (" + Printable(field.m_pItem ? field.m_pItem->strName : field.m_strId) + ")";
    }
  }
  // The fault's offset counts from the start of the message: a message at byte 1000 with a fault
  // at 234 gives "byte 1234".
  return strText + " at byte " + std::to_string(message.m_nBytesOffset + pError->nOffset) + ": " +
         pError->strReason;
}

// Prints m_nInnerGS without testing it for 0, which IsMalformed takes to mean no inner start.
void NoteInnerGS(CToolContext& context, const CInsertMessage& message) {
  context.ReportMessageFault(Where(message) + ": note: a message start (GS) at byte " +
                             std::to_string(message.m_nInnerGS) +
                             " inside the message, read as data as the library reads it: the "
                             "message before it may have lost its FS");
}

std::function<void(const CInsertMessage&)> MakeDecodingHandler(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport) {
  // Shared, so that copies of the returned function use one decoder. The handler keeps `context`
  // by reference, which must outlive it, but its own copy of the parser, to which the decoder
  // holds a pointer.
  auto pDecoder = std::make_shared<CNamingDecoder>(pDictionary, bProtocolLog);
  pDecoder->SetDecodeLog(context.m_eDecodeLog);
  const CVellineParser parser = options.m_controlBytes.MakeParser();
  return [&context, pDecoder, parser, fnReport](const CInsertMessage& message) {
    CNamingDecoder& decoder = *pDecoder;
    if (!message.IsReadable()) {
      // Decoding an empty message clears out the previous one, whose fields fnReport would
      // otherwise still find in the decoder.
      decoder.Decode(std::string_view(), parser);
      fnReport(message, eNotRead, decoder);
      return;
    }
    if (decoder.Decode(message.m_bytes, parser)) {
      fnReport(message, eDecoded, decoder);
      return;
    }
    // What the decoder logs of the message comes before the fault's line.
    decoder.ReadFields();
    context.ReportMessageFault(Where(message) + ": " + DecodeErrorText(message, decoder));
    fnReport(message, eDecodeError, decoder);
  };
}

void DecodeEachMessage(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport,
    const std::function<void(const std::string&)>& fnSourceRead) {
  // One handler serves the whole input, so the held slots and remembered lookups carry over from
  // message to message.
  ForEachMessage(context, options,
                 MakeDecodingHandler(context, options, pDictionary, bProtocolLog, fnReport),
                 fnSourceRead);
}
