#include "messages/naming_decoder.h"

#include <memory>

#include <utility>

#include "cli/field_key.h"
#include "vellineutils/feed/insert_format.h"

namespace {

using insert_format::c_chFS;
using insert_format::c_chGS;
using insert_format::c_chRS;
using insert_format::c_chUS;

// FS, GS, RS and US.
constexpr char c_szSeparators[] = {static_cast<char>(c_chFS), static_cast<char>(c_chGS),
                                    static_cast<char>(c_chRS), static_cast<char>(c_chUS), '\0'};

}  // namespace

const char* SectionName(CDecodeError::ESection eSection) {
  switch (eSection) {
    case CDecodeError::eHeader: return "header";
    case CDecodeError::eIdentifier: return "identifier";
    case CDecodeError::eValue: return "value";
  }
  return "";
}

void CFieldLocator::Reset(std::string_view bytes) {
  m_bytes = bytes;
  m_nField = 0;
  m_nRS = 0;
}

std::size_t CFieldLocator::ValueStart(std::size_t nField) {
  if (nField < m_nField) Reset(m_bytes);
  while (m_nField < nField) {
    const std::size_t nRS = m_bytes.find(static_cast<char>(c_chRS), m_nRS + 1);
    if (nRS == std::string_view::npos) return m_bytes.size();
    m_nRS = nRS;
    ++m_nField;
  }
  // An identifier holds no separator: the first one after the RS ends it.
  const std::size_t nEnd = m_bytes.find_first_of(c_szSeparators, m_nRS + 1);
  return nEnd != std::string_view::npos && m_bytes[nEnd] == static_cast<char>(c_chUS) ? nEnd + 1
                                                                                      : m_nRS + 1;
}

void AppendLogText(const CDecodedField& field, const std::string& strName, std::string& strText) {
  const auto fnShown = [](std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); };
  strText += "\r\n    ";
  strText += fnShown(strName);
  strText += " = ";
  if (field.m_eKind == CDecodedField::ePartialUpdate) {
    for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
      strText += '[';
      strText += std::to_string(piece.m_nPosition);
      strText += ",[";
      strText += fnShown(piece.m_strData);
      strText += "]]";
    }
    return;
  }
  strText += '[';
  if (field.m_eKind == CDecodedField::eValue) strText += fnShown(field.m_strValue);
  strText += ']';
}

CNamingDecoder::CNamingDecoder(const CAppendixA* pDictionary, bool bProtocolLog,
                               std::size_t nMostHeldBytes)
    : m_pDictionary(pDictionary), m_bProtocolLog(bProtocolLog), m_nMostHeldBytes(nMostHeldBytes) {}

bool CNamingDecoder::Decode(std::string_view message, const CVellineParser& parser) {
  m_message = message;
  m_pParser = &parser;
  m_nFields = 0;
  m_bHolding = true;
  m_nHeldBytes = 0;
  EnableProtocolLogging(m_bProtocolLog);
  const bool bDecoded = ParseInsert(reinterpret_cast<const unsigned char*>(message.data()),
                                    static_cast<std::uint32_t>(message.size()), &parser);
  m_bError = !bDecoded && insert_format::FindFormatFault(
                              reinterpret_cast<const unsigned char*>(message.data()),
                              message.size(), m_error);
  return bDecoded;
}

void CNamingDecoder::DecodeAgain(const std::function<void(const CDecodedField&)>& fnField) {
  // The same events as the first time, the protocol log still off.
  struct CRestore {
    const std::function<void(const CDecodedField&)>*& m_pfn;
    ~CRestore() { m_pfn = nullptr; }
  } restore{m_pfnField};
  m_pfnField = &fnField;
  m_nFields = 0;
  ParseInsert(reinterpret_cast<const unsigned char*>(m_message.data()),
              static_cast<std::uint32_t>(m_message.size()), m_pParser);
  if (m_nFields != 0) fnField(*m_pCurrent);
}

void CNamingDecoder::ForEachLogPart(const std::function<void(std::string_view)>& fnText) {
  if (!m_bProtocolLog) return;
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
  if (m_bHolding && m_nHeldBytes + sizeof(CDecodedField) > m_nMostHeldBytes) {
    // The library's log would grow with the message: it is made field by
    // field when asked for.
    m_bHolding = false;
    EnableProtocolLogging(false);
  }
  if (!m_bHolding) return m_unheld;
  m_nHeldBytes += sizeof(CDecodedField);
  if (m_nFields == m_vecFields.size()) m_vecFields.emplace_back();
  return m_vecFields[m_nFields];
}

void CNamingDecoder::OnFieldId(const std::string& strFieldId) {
  // Decoding again: the field before has had all its events.
  if (m_pfnField && m_nFields != 0) (*m_pfnField)(*m_pCurrent);
  CDecodedField& field = NextField();
  field.m_nNumber = ++m_nFields;
  m_pCurrent = &field;
  m_nHeldBytes += strFieldId.size();
  // Messages of a capture mostly repeat their fields in the same order: the
  // slot often holds this identifier and its record from the last message.
  if (field.m_strId != strFieldId) {
    field.m_strId = strFieldId;
    field.m_pItem = Lookup(strFieldId);
  }
  field.m_eKind = CDecodedField::eNoValue;
  field.m_strValue.clear();
  field.m_vecPieces.clear();
}

void CNamingDecoder::OnFieldValue(const unsigned char* pData, std::uint32_t nLength) {
  CDecodedField& field = *m_pCurrent;
  field.m_eKind = CDecodedField::eValue;
  // The decoder hands an empty value over as the single byte 0.
  if (nLength == 1 && pData[0] == 0) return;
  field.m_strValue.assign(reinterpret_cast<const char*>(pData), nLength);
  m_nHeldBytes += nLength;
}

void CNamingDecoder::OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                                          std::uint32_t nLength) {
  CDecodedField& field = *m_pCurrent;
  field.m_eKind = CDecodedField::ePartialUpdate;
  field.m_vecPieces.push_back({nPosition, std::string(reinterpret_cast<const char*>(pData),
                                                      nLength)});
  m_nHeldBytes += sizeof(CDecodedField::CPiece) + nLength;
}

void CNamingDecoder::OnFieldEmptyPartialUpdate() {
  m_pCurrent->m_eKind = CDecodedField::eEmptyPartialUpdate;
  CKestVellineDecoder::OnFieldEmptyPartialUpdate();
}

const Appendix_AItem* CNamingDecoder::Lookup(const std::string& strFieldId) {
  if (!m_pDictionary) return nullptr;
  const auto found = m_mapLookedUp.find(strFieldId);
  if (found != m_mapLookedUp.end()) return found->second;
  // Bounded, for an input of ever new identifiers.
  if (m_mapLookedUp.size() == 4096) m_mapLookedUp.clear();
  return m_mapLookedUp[strFieldId] = FindField(*m_pDictionary, strFieldId);
}

const std::string& CNamingDecoder::LookupFieldName(const std::string& strFieldId) {
  const Appendix_AItem* pItem = Lookup(strFieldId);
  return pItem ? pItem->strName : strFieldId;
}

std::string DecodeErrorText(const CInsertMessage& message, const CNamingDecoder& decoder) {
  const CDecodeError* pError = decoder.Error();
  if (!pError) return "decode error";
  std::string strText = std::string("decode error in the ") + SectionName(pError->eSection);
  if (pError->nField != 0) {
    strText += " of field " + std::to_string(pError->nField);
    if (pError->eSection == CDecodeError::eValue && decoder.FieldCount() == pError->nField) {
      const CDecodedField& field = *decoder.LastField();
      strText += " (" + Printable(field.m_pItem ? field.m_pItem->strName : field.m_strId) + ")";
    }
  }
  return strText + " at byte " + std::to_string(message.m_nBytesOffset + pError->nOffset) +
         ": " + pError->strReason;
}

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
  auto pDecoder = std::make_shared<CNamingDecoder>(pDictionary, bProtocolLog);
  const CVellineParser parser = options.m_controlBytes.MakeParser();
  return [&context, pDecoder, parser, fnReport](const CInsertMessage& message) {
    CNamingDecoder& decoder = *pDecoder;
    if (!message.IsReadable()) {
      decoder.Decode(std::string_view(), parser);
      fnReport(message, eNotRead, decoder);
      return;
    }
    if (decoder.Decode(message.m_bytes, parser)) {
      fnReport(message, eDecoded, decoder);
      return;
    }
    context.ReportMessageFault(Where(message) + ": " + DecodeErrorText(message, decoder));
    fnReport(message, eDecodeError, decoder);
  };
}

void DecodeEachMessage(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport,
    const std::function<void(const std::string&)>& fnSourceRead) {
  ForEachMessage(context, options,
                 MakeDecodingHandler(context, options, pDictionary, bProtocolLog, fnReport),
                 fnSourceRead);
}
