#include "messages/naming_decoder.h"

#include <utility>

#include "cli/field_key.h"
#include "vellineutils/feed/insert_format.h"

namespace {

using insert_format::c_chFS;
using insert_format::c_chGS;
using insert_format::c_chRS;
using insert_format::c_chUS;

// The most bytes each section may count: the decoder's own limits.
constexpr std::size_t c_nLongestHeader = insert_format::c_nMaxHeader;
constexpr std::size_t c_nLongestIdentifier = insert_format::c_nMaxFieldId;
constexpr std::size_t c_nLongestValue = insert_format::c_nMaxValue;

const char* SeparatorName(unsigned char ch) {
  return ch == c_chFS ? "FS" : ch == c_chGS ? "GS" : ch == c_chRS ? "RS" : "US";
}

bool Fail(CDecodeError::ESection eSection, std::size_t nOffset, std::size_t nField,
          std::string strReason, CDecodeError& error) {
  error.m_eSection = eSection;
  error.m_nOffset = nOffset;
  error.m_nField = nField;
  error.m_strReason = std::move(strReason);
  return true;
}

}  // namespace

const char* SectionName(CDecodeError::ESection eSection) {
  switch (eSection) {
    case CDecodeError::eHeader: return "header";
    case CDecodeError::eIdentifier: return "identifier";
    case CDecodeError::eValue: return "value";
  }
  return "";
}

bool FindDecodeError(std::string_view bytes, CDecodeError& error) {
  std::size_t i = bytes.find(static_cast<char>(c_chGS));
  if (i == std::string_view::npos) return false;
  CDecodeError::ESection eSection = CDecodeError::eHeader;
  std::size_t nCount = 0;
  std::size_t nField = 0;
  for (++i; i < bytes.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(bytes[i]);
    const bool bSeparator = ch >= c_chFS && ch <= c_chUS;
    switch (eSection) {
      case CDecodeError::eHeader:
        if (nCount == c_nLongestHeader + 1) {
          return Fail(eSection, i, 0, "longer than 31 bytes (US not counted)", error);
        }
        if (ch == c_chRS) {
          eSection = CDecodeError::eIdentifier;
          nCount = 0;
          ++nField;
        } else if (ch == c_chFS || ch == c_chGS) {
          return Fail(eSection, i, 0, std::string(SeparatorName(ch)) + " in the header", error);
        } else if (ch != c_chUS) {
          ++nCount;
        }
        break;
      case CDecodeError::eIdentifier:
        if (nCount == c_nLongestIdentifier + 1) {
          return Fail(eSection, i, nField, "longer than 111 bytes", error);
        }
        if (ch == c_chUS) {
          eSection = CDecodeError::eValue;
          nCount = 0;
        } else if (bSeparator) {
          return Fail(eSection, i, nField, std::string(SeparatorName(ch)) + " in the identifier",
                      error);
        } else {
          ++nCount;
        }
        break;
      case CDecodeError::eValue:
        if (nCount == c_nLongestValue + 1) {
          return Fail(eSection, i, nField, "longer than 479 bytes", error);
        }
        if (ch == c_chFS) return false;
        if (ch == c_chRS) {
          eSection = CDecodeError::eIdentifier;
          nCount = 0;
          ++nField;
        } else if (ch == c_chUS || ch == c_chGS) {
          nCount = 0;
        } else {
          ++nCount;
        }
        break;
    }
  }
  return false;
}

CNamingDecoder::CNamingDecoder(const CAppendixA* pDictionary, bool bProtocolLog)
    : m_pDictionary(pDictionary) {
  EnableProtocolLogging(bProtocolLog);
}

bool CNamingDecoder::Decode(std::string_view message, const CVellineParser& parser) {
  m_nFields = 0;
  const bool bDecoded = ParseInsert(reinterpret_cast<const unsigned char*>(message.data()),
                                    static_cast<std::uint32_t>(message.size()), &parser);
  m_bError = !bDecoded && FindDecodeError(message, m_error);
  return bDecoded;
}

void CNamingDecoder::OnFieldId(const std::string& strFieldId) {
  if (m_nFields == m_vecFields.size()) m_vecFields.emplace_back();
  CDecodedField& field = m_vecFields[m_nFields++];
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
  CDecodedField& field = m_vecFields[m_nFields - 1];
  field.m_eKind = CDecodedField::eValue;
  // The decoder hands an empty value over as the single byte 0.
  if (nLength == 1 && pData[0] == 0) return;
  field.m_strValue.assign(reinterpret_cast<const char*>(pData), nLength);
}

void CNamingDecoder::OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                                          std::uint32_t nLength) {
  CDecodedField& field = m_vecFields[m_nFields - 1];
  field.m_eKind = CDecodedField::ePartialUpdate;
  field.m_vecPieces.push_back({nPosition, std::string(reinterpret_cast<const char*>(pData),
                                                      nLength)});
}

void CNamingDecoder::OnFieldEmptyPartialUpdate() {
  m_vecFields[m_nFields - 1].m_eKind = CDecodedField::eEmptyPartialUpdate;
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
  std::string strText = std::string("decode error in the ") + SectionName(pError->m_eSection);
  if (pError->m_nField != 0) {
    strText += " of field " + std::to_string(pError->m_nField);
    const CFieldList fields = decoder.Fields();
    if (pError->m_eSection == CDecodeError::eValue && fields.size() == pError->m_nField) {
      const CDecodedField& field = *(fields.end() - 1);
      strText += " (" + Printable(field.m_pItem ? field.m_pItem->strName : field.m_strId) + ")";
    }
  }
  return strText + " at byte " + std::to_string(message.m_nBytesOffset + pError->m_nOffset) +
         ": " + pError->m_strReason;
}

void DecodeEachMessage(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport) {
  CNamingDecoder decoder(pDictionary, bProtocolLog);
  const CVellineParser parser = options.m_controlBytes.MakeParser();
  ForEachMessage(context, options, [&](const CInsertMessage& message) {
    if (!message.IsReadable()) {
      decoder.Decode(std::string_view(), parser);
      fnReport(message, eNotRead, decoder);
      return;
    }
    if (decoder.Decode(message.m_bytes, parser)) {
      fnReport(message, eDecoded, decoder);
      return;
    }
    context.ReportInputError(Where(message) + ": " + DecodeErrorText(message, decoder));
    fnReport(message, eDecodeError, decoder);
  });
}
