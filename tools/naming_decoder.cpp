/*
 * Records the decoder's callbacks as a list of fields and runs this over each message of an input.
 * Decode empties the list and starts ParseInsert; OnFieldId appends an entry, and the value and
 * partial-update callbacks fill the last one. DecodeEachMessage reuses a single decoder, so a
 * report callback must copy any fields it wants to keep beyond its message.
 */
#include "naming_decoder.h"

#include <utility>

#include "field_key.h"

CNamingDecoder::CNamingDecoder(const CAppendixA& dictionary) : m_dictionary(dictionary) {
  EnableProtocolLogging(true);
}

bool CNamingDecoder::Decode(std::string_view message, const CVellineParser& parser) {
  m_vecFields.clear();
  return ParseInsert(reinterpret_cast<const unsigned char*>(message.data()),
                     static_cast<std::uint32_t>(message.size()), &parser);
}

void CNamingDecoder::OnFieldId(const std::string& strFieldId) {
  CDecodedField field;
  field.m_strId = strFieldId;
  field.m_pItem = FindField(m_dictionary, strFieldId);
  m_vecFields.push_back(std::move(field));
}

void CNamingDecoder::OnFieldValue(const unsigned char* pData, std::uint32_t nLength) {
  // OnFieldId must have run first, since back() on an empty list is undefined.
  CDecodedField& field = m_vecFields.back();
  // Set before the early return, so an empty value still counts as eValue, with m_strValue left
  // empty.
  field.m_eKind = CDecodedField::eValue;
  // The decoder hands an empty value over as the single byte 0.
  if (nLength == 1 && pData[0] == 0) return;
  field.m_strValue.assign(reinterpret_cast<const char*>(pData), nLength);
}

void CNamingDecoder::OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                                          std::uint32_t nLength) {
  CDecodedField& field = m_vecFields.back();
  field.m_eKind = CDecodedField::ePartialUpdate;
  // One field can collect several pieces; each copies its bytes, so none depends on pData after
  // the callback.
  field.m_vecPieces.push_back({nPosition, std::string(reinterpret_cast<const char*>(pData),
                                                      nLength)});
}

void CNamingDecoder::OnFieldEmptyPartialUpdate() {
  m_vecFields.back().m_eKind = CDecodedField::eEmptyPartialUpdate;
  CKestVellineDecoder::OnFieldEmptyPartialUpdate();
}

const std::string& CNamingDecoder::LookupFieldName(const std::string& strFieldId) {
  const Appendix_AItem* pItem = FindField(m_dictionary, strFieldId);
  // The fallback returns the argument itself, so that result lives no longer than strFieldId.
  return pItem ? pItem->strName : strFieldId;
}

void DecodeEachMessage(
    CToolContext& context, const CInputOptions& options,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport) {
  CNamingDecoder decoder(context.Dictionary());
  const CVellineParser parser = options.m_controlBytes.MakeParser();
  ForEachMessage(context, options, [&](const CInsertMessage& message) {
    if (!message.m_bReadable) {
      // Decoding an empty message clears the previous message's fields, which fnReport would
      // otherwise see as this one's.
      decoder.Decode(std::string_view(), parser);
      fnReport(message, eNotRead, decoder);
      return;
    }
    if (decoder.Decode(message.m_bytes, parser)) {
      fnReport(message, eDecoded, decoder);
      return;
    }
    context.ReportInputError(message.m_strWhere + ": decode error after " +
                             std::to_string(decoder.Fields().size()) +
                             " field identifiers: a section is too long, or a separator stands "
                             "where the format forbids it");
    // The fields recorded before the error are still in the decoder for the report.
    fnReport(message, eDecodeError, decoder);
  });
}
