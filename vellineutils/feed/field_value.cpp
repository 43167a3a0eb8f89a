#include "vellineutils/feed/field_value.h"

#include "vellineutils/norv/byte_words.h"

namespace insert_format {

CFieldValue::EKind CFieldValue::Expand(
    const unsigned char* pRaw, std::uint32_t nRaw, const CVellineParser& parser,
    std::vector<unsigned char>& vecOctets,
    std::vector<CVellineParser::PartialUpdatePosition>& vecPositions, const unsigned char** ppValue,
    std::uint32_t* pnValue) {
  *ppValue = pRaw;
  *pnValue = nRaw;
  if (nRaw == 0) {
    vecOctets.assign(1, 0);
    *ppValue = vecOctets.data();
    *pnValue = 1;
    return eValue;
  }
  // Without a CSI a value holds no sequence at all: as it stands, uncopied.
  // Most values of a quote feed are such.
  if (norv::FindMaskedByte(pRaw, 0, nRaw, 0xFF, parser.CSIFirstByte()) == nRaw) return eValue;
  const bool bPartial = parser.IsPartialUpdate(pRaw, nRaw, false);
  // Without its terminator a value holds no repeat sequence and expands to
  // itself: only a value with one is copied.
  if (norv::FindMaskedByte(pRaw, 0, nRaw, 0xFF, parser.m_chRepeatTerminator) != nRaw) {
    parser.ExpandCompressedOctets(pRaw, nRaw, vecOctets);
    *ppValue = vecOctets.data();
    *pnValue = static_cast<std::uint32_t>(vecOctets.size());
  }
  if (!bPartial) return eValue;
  vecPositions.clear();
  parser.GetPartialUpdatePositions(*ppValue, *pnValue, vecPositions);
  if (vecPositions.empty()) return eEmptyPartialUpdate;
  // Plain data before the first position sequence has no position to be
  // placed at; delivering only the rest would leave the field inconsistent.
  return vecPositions.front().nPositionLength == 0 ? eUndecodable : ePieces;
}

std::uint32_t PiecePosition(const unsigned char* pValue,
                            const CVellineParser::PartialUpdatePosition& piece) {
  std::uint32_t nValue = 0;
  for (std::uint32_t k = 0; k < piece.nPositionLength; ++k) {
    nValue = nValue * 10 + (pValue[piece.nPositionOffset + k] - '0');
  }
  return nValue;
}

void CFieldValue::Read(const SInsertField& field, const CVellineParser& parser) {
  m_vecPieces.clear();
  m_value = std::string_view();
  if (!field.bHasValue) {
    m_eKind = eNoValue;
    return;
  }
  const unsigned char* pValue = nullptr;
  std::uint32_t nValue = 0;
  m_eKind = Expand(field.ValueBytes(), static_cast<std::uint32_t>(field.value.size()), parser,
                   m_vecOctets, m_vecPositions, &pValue, &nValue);
  const char* szValue = reinterpret_cast<const char*>(pValue);
  if (m_eKind == eValue) {
    m_value = field.value.empty() ? std::string_view() : std::string_view(szValue, nValue);
    return;
  }
  if (m_eKind != ePieces) return;
  for (const CVellineParser::PartialUpdatePosition& position : m_vecPositions) {
    m_vecPieces.push_back({PiecePosition(pValue, position),
                           std::string_view(szValue + position.nDataOffset, position.nDataLength)});
  }
}

}  // namespace insert_format
