/*
 * Hands an insert read from JSON to the encoder or to the checker through one shared template, so
 * both get the same calls with the same arguments. The header goes first, then the fields in
 * order. The encoder stops at the first refusal, while the checker is given every field. Bytes are
 * passed as pointers into the insert's own strings, so the insert must stay unchanged during the
 * calls.
 */
#include "messages/json_insert_encoder.h"

#include <vector>

namespace {

const unsigned char* BytesOf(const std::string& strBytes) {
  return reinterpret_cast<const unsigned char*>(strBytes.data());
}

// Adds the field to `target`, the encoder or the checker, which take a
// field alike.
template <typename Target>
auto AddField(const CDecodedField& field, Target& target,
              std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces) {
  if (field.m_eKind == CDecodedField::eValue) {
    return target.AddFieldValue(field.m_strId, BytesOf(field.m_strValue),
                                static_cast<std::uint32_t>(field.m_strValue.size()));
  }
  // An empty partial update has no pieces and goes on as a count of 0.
  vecPieces.clear();
  for (const CDecodedField::CPiece& piece : field.m_vecPieces) {
    vecPieces.push_back({piece.m_nPosition, BytesOf(piece.m_strData),
                         static_cast<std::uint32_t>(piece.m_strData.size())});
  }
  return target.AddFieldPartialUpdate(field.m_strId, vecPieces.data(),
                                      static_cast<std::uint32_t>(vecPieces.size()));
}

}  // namespace

std::string EncodeInsert(const CInsertJson& insert, CKestVellineEncoder& encoder) {
  std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
  bool bDone = encoder.BeginInsert(insert.m_strHeader);
  for (auto it = insert.m_vecFields.begin(); bDone && it != insert.m_vecFields.end(); ++it) {
    bDone = AddField(*it, encoder, vecPieces);
  }
  if (bDone) bDone = encoder.EndInsert();
  return bDone ? std::string() : std::string(encoder.GetRefusalText());
}

void CheckInsert(const CInsertJson& insert, CInsertChecker& checker) {
  std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
  checker.BeginInsert(insert.m_strHeader);
  for (const CDecodedField& field : insert.m_vecFields) AddField(field, checker, vecPieces);
}
