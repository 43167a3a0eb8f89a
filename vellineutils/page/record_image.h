// A record as a subscriber's cache holds it: the latest value of every field
// of one record, page or not, as the inserts applied to it leave them.
//
// Fields are told apart by FID. An identifier is resolved through the
// dictionary as FieldKeyFid resolves it (field_names.h: a name, or the FID
// written in decimal and nothing else), so "ROW64_3", "217" and "0217"
// update one field; an identifier that resolves to no FID ("217x") is a
// field of its own, under the identifier as written. Fields are kept in the order of their first update.
//
// The rows of a page are held in a CPageImage (page_image.h) of the width of
// the first page field updated and the row count that the dictionary gives
// that width. A full value or a partial update of one of its row fields
// applies as CPageImage applies it, and the field's value is its row. Every
// other field follows the decoder's events as they are: a full value
// replaces the value (the decoder's empty value, the one byte 0, empties
// it); each piece of a partial update replaces the value's bytes from the
// column its position names (CPageRowUpdate::ColumnOffset), spaces filling
// any gap before it; an empty partial update changes nothing, since the
// decoder ignores it. So a page field of another width, or a row the
// dictionary does not give the page, is an ordinary field.
//
// The image keeps its buffers: once it has held every field of an insert,
// applying inserts of those fields allocates nothing.
//
// Threads: different images may be used at the same time, also with one
// shared dictionary and parser; one image is used by one thread at a time.
#ifndef VELLINEUTILS_PAGE_RECORD_IMAGE_H_
#define VELLINEUTILS_PAGE_RECORD_IMAGE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/export.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/feed/velline_parser.h"
#include "vellineutils/page/page_image.h"

class VELLINEUTILS_API CRecordImage {
 public:
  // One field as the image holds it.
  struct SField {
    std::int32_t nFid = 0;                  // 0 when the identifier resolves to none
    std::string strId;                      // the identifier of its first update
    const Appendix_AItem* pItem = nullptr;  // the dictionary's record, or null
    std::uint32_t nRow = 0;                 // its row of GetPage(), or 0
    std::string strValue;                   // the latest value; a row field's row
  };

  // An empty record whose identifiers `dictionary` resolves; the dictionary
  // must outlive the image and not change while the image is used.
  explicit CRecordImage(const CAppendixA& dictionary);
  CRecordImage(CRecordImage&& other) noexcept;
  CRecordImage& operator=(CRecordImage&& other) noexcept;
  CRecordImage(const CRecordImage&) = delete;
  CRecordImage& operator=(const CRecordImage&) = delete;
  ~CRecordImage();

  // Decodes the `nLength` bytes at `pData` as one insert message with
  // `parser` and applies its fields in message order. The header is not
  // read: callers give each record the messages whose header names it. True
  // when the message decoded; after a decode error the fields applied
  // before it stand, as the decoder delivered them.
  bool ApplyInsert(const unsigned char* pData, std::uint32_t nLength, const CVellineParser& parser);

  // One field's full value, as the decoder delivers it.
  CPageImage::EApplied ApplyValue(const std::string& strFieldId, const unsigned char* pData,
                                  std::uint32_t nLength);
  // One field's partial update of `nCount` pieces (none: an empty partial
  // update, which changes nothing).
  CPageImage::EApplied ApplyPieces(const std::string& strFieldId,
                                   const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                                   std::uint32_t nCount);

  // The fields in the order of their first update; references stay valid
  // until the next field is added or the image is destroyed or moved.
  const std::vector<SField>& GetFields() const { return m_vecFields; }
  // The field that `strFieldId` resolves to, or null while it has no value.
  const SField* FindField(const std::string& strFieldId) const;
  // The page, or null while no row field has been updated.
  const CPageImage* GetPage() const { return m_page ? &*m_page : nullptr; }
  // The full values and pieces cut at a row's end since the image was made.
  std::uint64_t GetCutCount() const { return m_nCuts; }

 private:
  // Applies a decoder's events to the image.
  class CDecoder;

  // The place in m_vecFields of the field that `strFieldId` resolves to:
  // added when new (FieldFor); only among identifiers met before (KnownId);
  // or without adding (FindFieldIndex). -1 when there is none.
  std::size_t FieldFor(const std::string& strFieldId);
  std::size_t KnownId(const std::string& strFieldId);
  std::size_t FindFieldIndex(const std::string& strFieldId) const;
  CPageImage::EApplied SetValue(std::size_t nField, const unsigned char* pData,
                                std::uint32_t nLength);
  // Writes the pieces; a row field's value is brought up to date with its
  // row by TakeRow, once after all of its pieces.
  CPageImage::EApplied AddPieces(std::size_t nField,
                                 const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                                 std::uint32_t nCount);
  void TakeRow(std::size_t nField);

  const CAppendixA* m_pDictionary;
  std::vector<SField> m_vecFields;
  // Identifiers met so far with the place of their field in m_vecFields,
  // in the order met; their places in m_vecIds; FIDs to their field's place.
  // Inserts of a record tend to name its fields in one order, so the
  // identifier after the last one found is tried before the index.
  std::vector<std::pair<std::string, std::size_t>> m_vecIds;
  std::unordered_map<std::string, std::size_t> m_mapIds;
  std::unordered_map<std::int32_t, std::size_t> m_mapFids;
  std::size_t m_nNextId = 0;
  std::optional<CPageImage> m_page;
  std::uint64_t m_nCuts = 0;
  std::unique_ptr<CDecoder> m_pDecoder;  // made by the first ApplyInsert
};

#endif  // VELLINEUTILS_PAGE_RECORD_IMAGE_H_
