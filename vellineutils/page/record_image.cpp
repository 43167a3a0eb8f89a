/*
 * Keeps the current text of a record's fields as inserts, full values and partial updates arrive.
 * An identifier is resolved to an index into m_vecFields, and identifiers with the same nonzero
 * FID share one field. A field with a row in the page image is written there first, and TakeRow
 * then copies the row to its strValue; other fields are changed in strValue directly. Decoded
 * inserts and the direct Apply calls end in the same SetValue and AddPieces.
 */
#include "vellineutils/page/record_image.h"

#include <algorithm>
#include <cstring>

#include "vellineutils/dictionary/field_names.h"
#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/page/page_row_update.h"

namespace {

const std::size_t c_nNoField = static_cast<std::size_t>(-1);

// The decoder delivers an empty value as the one byte 0.
std::uint32_t ValueLength(const unsigned char* pData, std::uint32_t nLength) {
  // The length is tested first, so pData is not read for a length of 0. A value that really is a
  // single zero byte becomes empty too.
  return nLength == 1 && pData[0] == 0 ? 0 : nLength;
}

// The place of the field of `nFid` in `mapFids`, -1 when there is none.
std::size_t FieldOfFid(const std::unordered_map<std::int32_t, std::size_t>& mapFids,
                       std::int32_t nFid) {
  // FID 0 means that no FID was found. Looking it up could make unrelated unknown identifiers
  // share a field.
  if (nFid == 0) return c_nNoField;
  const auto itFid = mapFids.find(nFid);
  return itFid == mapFids.end() ? c_nNoField : itFid->second;
}

// Writes `piece` into `strValue` from the column its position names.
void WritePiece(std::string& strValue, const CKestVellineEncoder::PartialUpdatePiece& piece) {
  const std::size_t nOffset = CPageRowUpdate::ColumnOffset(piece.nPosition);
  const std::size_t nEnd = nOffset + piece.nLength;
  // Fills the gap before the piece with blanks and never shortens the value: "xy" at position 5 of
  // "AB" gives "AB  xy".
  if (strValue.size() < nEnd) strValue.resize(nEnd, ' ');
  if (piece.nLength > 0) std::memcpy(&strValue[nOffset], piece.pData, piece.nLength);
}

}  // namespace

// Finds each field among the identifiers met before at once, and resolves
// a new identifier at its first value or piece, so that an empty partial
// update adds no field. A row field's value takes its row once all of the
// field's pieces are written.
class CRecordImage::CDecoder : public CKestVellineDecoder {
 public:
  bool Decode(CRecordImage& image, const unsigned char* pData, std::uint32_t nLength,
              const CVellineParser& parser) {
    // Set on each call, because the decoder moves along with its image and would otherwise still
    // refer to the old object.
    m_pImage = &image;
    m_nField = c_nNoField;
    const bool bDecoded = ParseInsert(pData, nLength, &parser);
    // No further identifier follows the last field, so its row is taken here, even after a failed
    // parse: pieces written before the failure are already in the page.
    EndField();
    return bDecoded;
  }

 protected:
  void OnFieldId(const std::string& strFieldId) override {
    // Must run first, while m_nField still names the field whose pieces were written.
    EndField();
    m_nField = m_pImage->KnownId(strFieldId);
    if (m_nField == c_nNoField) m_strFieldId.assign(strFieldId);
  }
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override {
    m_pImage->SetValue(Field(), pData, nLength);
  }
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    const CKestVellineEncoder::PartialUpdatePiece piece = {nPosition, pData, nLength};
    m_pImage->AddPieces(Field(), &piece, 1);
    m_bPieces = true;
  }

 private:
  std::size_t Field() {
    // Adds the field at its first value or piece; later pieces find m_nField set.
    if (m_nField == c_nNoField) m_nField = m_pImage->FieldFor(m_strFieldId);
    return m_nField;
  }
  void EndField() {
    // m_bPieces is set only after Field() has resolved the index, so m_nField is valid here.
    if (m_bPieces) m_pImage->TakeRow(m_nField);
    m_bPieces = false;
  }

  CRecordImage* m_pImage = nullptr;
  std::string m_strFieldId;
  std::size_t m_nField = c_nNoField;
  bool m_bPieces = false;  // pieces written to the field m_nField
};

// Only the address is kept, so the dictionary must outlive the image.
CRecordImage::CRecordImage(const CAppendixA& dictionary) : m_pDictionary(&dictionary) {}
CRecordImage::CRecordImage(CRecordImage&& other) noexcept = default;
CRecordImage& CRecordImage::operator=(CRecordImage&& other) noexcept = default;
CRecordImage::~CRecordImage() = default;

bool CRecordImage::ApplyInsert(const unsigned char* pData, std::uint32_t nLength,
                               const CVellineParser& parser) {
  if (!m_pDecoder) m_pDecoder.reset(new CDecoder);
  return m_pDecoder->Decode(*this, pData, nLength, parser);
}

CPageImage::EApplied CRecordImage::ApplyValue(const std::string& strFieldId,
                                              const unsigned char* pData, std::uint32_t nLength) {
  return SetValue(FieldFor(strFieldId), pData, nLength);
}

CPageImage::EApplied CRecordImage::ApplyPieces(
    const std::string& strFieldId, const CKestVellineEncoder::PartialUpdatePiece* pPieces,
    std::uint32_t nCount) {
  // Returns before FieldFor, so that an empty update adds no field.
  if (nCount == 0) return CPageImage::eApplied;
  const std::size_t nField = FieldFor(strFieldId);
  const CPageImage::EApplied eApplied = AddPieces(nField, pPieces, nCount);
  TakeRow(nField);
  return eApplied;
}

const CRecordImage::SField* CRecordImage::FindField(const std::string& strFieldId) const {
  const std::size_t nField = FindFieldIndex(strFieldId);
  // The pointer leads into a vector and may dangle once another field is added.
  return nField == c_nNoField ? nullptr : &m_vecFields[nField];
}

std::size_t CRecordImage::FindFieldIndex(const std::string& strFieldId) const {
  const auto itId = m_mapIds.find(strFieldId);
  if (itId != m_mapIds.end()) return m_vecIds[itId->second].second;
  // An identifier not met before can still name a known field through its FID. Being const, this
  // does not remember the identifier.
  return FieldOfFid(m_mapFids, FieldKeyFid(*m_pDictionary, strFieldId));
}

std::size_t CRecordImage::KnownId(const std::string& strFieldId) {
  // Tries the identifier after the last hit before searching the map. After A, B and C were met in
  // this order, the next A is found by the map and sets m_nNextId to 1; B and C then each take one
  // comparison.
  if (m_nNextId < m_vecIds.size() && m_vecIds[m_nNextId].first == strFieldId) {
    return m_vecIds[m_nNextId++].second;
  }
  const auto itId = m_mapIds.find(strFieldId);
  if (itId == m_mapIds.end()) return c_nNoField;
  m_nNextId = itId->second + 1;
  return m_vecIds[itId->second].second;
}

std::size_t CRecordImage::FieldFor(const std::string& strFieldId) {
  std::size_t nField = KnownId(strFieldId);
  if (nField != c_nNoField) return nField;
  const std::int32_t nFid = FieldKeyFid(*m_pDictionary, strFieldId);
  nField = FieldOfFid(m_mapFids, nFid);
  if (nField == c_nNoField) {
    nField = m_vecFields.size();
    SField field;
    field.nFid = nFid;
    field.strId = strFieldId;
    field.pItem = field.nFid != 0 ? m_pDictionary->GetItem(field.nFid) : nullptr;
    if (field.pItem && field.pItem->nPageRow > 0 && field.pItem->nPageWidth > 0) {
      // The first page field met fixes the page's width for good. RowOf gives 0 for a field of
      // another width, which is then kept as plain text.
      if (!m_page) m_page.emplace(*m_pDictionary, field.pItem->nPageWidth);
      field.nRow = m_page->RowOf(*field.pItem);
    }
    // FID 0 is not stored, so each unknown identifier gets a field of its own.
    if (field.nFid != 0) m_mapFids.emplace(field.nFid, nField);
    m_vecFields.push_back(std::move(field));
    // Needs the field in m_vecFields already. A new row field thus starts with its row's present
    // text instead of an empty one.
    TakeRow(nField);
  }
  // The size before the next line's insertion is the index of the new entry, so the order of these
  // two lines matters.
  m_mapIds.emplace(strFieldId, m_vecIds.size());
  m_vecIds.emplace_back(strFieldId, nField);
  m_nNextId = m_vecIds.size();
  return nField;
}

CPageImage::EApplied CRecordImage::SetValue(std::size_t nField, const unsigned char* pData,
                                            std::uint32_t nLength) {
  SField& field = m_vecFields[nField];
  nLength = ValueLength(pData, nLength);
  if (!field.nRow) {
    field.strValue.assign(reinterpret_cast<const char*>(pData), nLength);
    return CPageImage::eApplied;
  }
  const CPageImage::EApplied eApplied = m_page->SetRow(field.nRow, pData, nLength);
  // Counts one cut for a value; AddPieces counts one for each piece that was cut.
  if (eApplied == CPageImage::eCut) ++m_nCuts;
  TakeRow(nField);
  return eApplied;
}

// Leaves strValue of a row field out of date, so callers must call TakeRow after their last piece.
// One cut piece makes the result eCut, and the remaining pieces are still written.
CPageImage::EApplied CRecordImage::AddPieces(std::size_t nField,
                                             const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                                             std::uint32_t nCount) {
  SField& field = m_vecFields[nField];
  CPageImage::EApplied eApplied = CPageImage::eApplied;
  for (std::uint32_t i = 0; i < nCount; ++i) {
    if (!field.nRow) {
      WritePiece(field.strValue, pPieces[i]);
    } else if (m_page->ApplyPieces(field.nRow, &pPieces[i], 1) == CPageImage::eCut) {
      ++m_nCuts;
      eApplied = CPageImage::eCut;
    }
  }
  return eApplied;
}

void CRecordImage::TakeRow(std::size_t nField) {
  SField& field = m_vecFields[nField];
  if (!field.nRow) return;
  // Takes the full width with its trailing blanks: "EUR" in a row of 64 columns is read back as 64
  // characters.
  field.strValue.assign(reinterpret_cast<const char*>(m_page->GetRow(field.nRow)),
                        m_page->GetWidth());
}
