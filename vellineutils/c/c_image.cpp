// The C interface: page and record images.
#include <string>
#include <utility>
#include <vector>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/c/c_parser_handle.h"
#include "vellineutils/page/page_image.h"
#include "vellineutils/page/record_image.h"

// A record's page is handed out as the page image it is.
struct vu_page_image {
  // This must stay the only member. vu_record_image_get_page casts a CPageImage pointer to this
  // struct, which works only while the image begins at offset 0 and fills it.
  CPageImage image;
};

struct vu_record_image {
  CRecordImage image;
  // Pieces in here point at the bytes of the caller that passed them, so they count for the
  // current call only.
  std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;  // scratch, capacity kept
};

// Results of the image are assigned to the C int as they come, without a table, so the numbers on
// both sides have to agree.
static_assert(static_cast<int>(VU_APPLIED_CUT) == static_cast<int>(CPageImage::eCut) &&
                  static_cast<int>(VU_NO_SUCH_ROW) == static_cast<int>(CPageImage::eNoSuchRow),
              "the C results are the image's");
// A second member in vu_page_image would normally make it larger and stop the build here, before a
// cast handle could be read past the image's end.
static_assert(sizeof(vu_page_image) == sizeof(CPageImage),
              "a record's page is handed out in place of its handle");

namespace {

// The C dictionary handle is a CAppendixA under another type, so only a pointer that began as one
// may be passed. Null stays null, and callers check for it before they dereference.
const CAppendixA* Dictionary(const vu_dictionary* pDictionary) {
  return reinterpret_cast<const CAppendixA*>(pDictionary);
}

// Nothing is copied: id and value point into the strings of the image's field, so the result must
// not be used after that field changes or the image is destroyed. The lengths mark the ends, since
// a value may hold zero bytes.
void ToField(const CRecordImage::SField& field, vu_record_field& result) {
  result.fid = field.nFid;
  result.id = field.strId.data();
  result.id_length = field.strId.size();
  result.value = reinterpret_cast<const unsigned char*>(field.strValue.data());
  result.value_length = field.strValue.size();
  result.row = field.nRow;
}

// Makes the handle of `args`, or fails for a null result pointer.
template <typename Handle, typename... Args>
vu_status Create(Handle** ppHandle, vu_error* pError, Args&&... args) {
  // In the new expression below, the inner braces build the handle's first member and the outer
  // ones the handle. A width of 80 and 25 rows thus become vu_page_image{CPageImage{80, 25}}.
  if (!vu::Require(ppHandle, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
  *ppHandle = new Handle{{std::forward<Args>(args)...}};
  return vu::Succeed(pError);
}

}  // namespace

extern "C" {

vu_status vu_page_image_create(uint32_t nWidth, uint32_t nRows, vu_page_image** ppImage,
                               vu_error* pError) {
  // The sizes go to CPageImage as given; the only check made on this side is the one for the
  // result pointer, inside Create.
  return vu::Guard(pError, [&] { return Create(ppImage, pError, nWidth, nRows); });
}

vu_status vu_page_image_create_for_width(const vu_dictionary* pDictionary, uint32_t nWidth,
                                         vu_page_image** ppImage, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    // This cannot be left to Create: the dictionary is dereferenced to form its argument, before
    // Create runs. The check of ppImage can wait until then.
    if (!vu::Require(pDictionary, pError, "dictionary pointer is null")) return VU_ERROR_ARGUMENT;
    return Create(ppImage, pError, *Dictionary(pDictionary), nWidth);
  });
}

void vu_page_image_destroy(vu_page_image* pImage) { delete pImage; }

uint32_t vu_page_image_get_width(const vu_page_image* pImage) {
  return pImage ? pImage->image.GetWidth() : 0;
}

uint32_t vu_page_image_get_row_count(const vu_page_image* pImage) {
  return pImage ? pImage->image.GetRowCount() : 0;
}

const unsigned char* vu_page_image_get_row(const vu_page_image* pImage, uint32_t nRow) {
  // The row number is passed on unchecked, and no copy is made, so the bytes remain the image's
  // and are not the caller's to free.
  return pImage ? pImage->image.GetRow(nRow) : nullptr;
}

vu_status vu_page_image_set_row(vu_page_image* pImage, uint32_t nRow, const unsigned char* pData,
                                size_t nLength, int* pApplied, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    // VU_OK means that the arguments held and the call ran. How the image took the row is in
    // *pApplied, where VU_APPLIED_CUT and VU_NO_SUCH_ROW are among the results, so callers need
    // both.
    if (!vu::Require(pImage && pApplied, pError, "image or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pApplied = pImage->image.SetRow(nRow, pData, static_cast<std::uint32_t>(nLength));
    return vu::Succeed(pError);
  });
}

vu_status vu_page_image_apply_pieces(vu_page_image* pImage, uint32_t nRow, const vu_piece* pPieces,
                                     size_t nCount, int* pApplied, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
    if (!vu::Require(pImage && pApplied, pError, "image or result pointer is null") ||
        !vu::ToPieces(pPieces, nCount, vecPieces, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pApplied = pImage->image.ApplyPieces(nRow, vecPieces.data(),
                                          static_cast<std::uint32_t>(vecPieces.size()));
    return vu::Succeed(pError);
  });
}

void vu_page_image_clear(vu_page_image* pImage) {
  if (pImage) pImage->image.Clear();
}

vu_status vu_record_image_create(const vu_dictionary* pDictionary, vu_record_image** ppImage,
                                 vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pDictionary, pError, "dictionary pointer is null")) return VU_ERROR_ARGUMENT;
    // Both pointers are checked before the new, so a failed call allocates nothing and leaves
    // *ppImage alone.
    if (!vu::Require(ppImage, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    *ppImage = new vu_record_image{CRecordImage(*Dictionary(pDictionary)), {}};
    return vu::Succeed(pError);
  });
}

void vu_record_image_destroy(vu_record_image* pImage) { delete pImage; }

vu_status vu_record_image_apply_insert(vu_record_image* pImage, const vu_parser* pParser,
                                       const unsigned char* pData, size_t nLength, int* pDecoded,
                                       vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pImage && pParser && pDecoded, pError,
                     "image, parser or result pointer is null") ||
        !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pDecoded = vu::ToInt(
        pImage->image.ApplyInsert(pData, static_cast<std::uint32_t>(nLength), pParser->parser));
    return vu::Succeed(pError);
  });
}

vu_status vu_record_image_apply_value(vu_record_image* pImage, const char* pId, size_t nIdLength,
                                      const unsigned char* pData, size_t nLength, int* pApplied,
                                      vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strId;
    if (!vu::Require(pImage && pApplied, pError, "image or result pointer is null") ||
        !vu::ToString(pId, nIdLength, strId, pError) || !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pApplied = pImage->image.ApplyValue(strId, pData, static_cast<std::uint32_t>(nLength));
    return vu::Succeed(pError);
  });
}

vu_status vu_record_image_apply_pieces(vu_record_image* pImage, const char* pId, size_t nIdLength,
                                       const vu_piece* pPieces, size_t nCount, int* pApplied,
                                       vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strId;
    if (!vu::Require(pImage && pApplied, pError, "image or result pointer is null") ||
        !vu::ToString(pId, nIdLength, strId, pError) ||
        !vu::ToPieces(pPieces, nCount, pImage->vecPieces, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pApplied = pImage->image.ApplyPieces(strId, pImage->vecPieces.data(),
                                          static_cast<std::uint32_t>(pImage->vecPieces.size()));
    return vu::Succeed(pError);
  });
}

size_t vu_record_image_get_field_count(const vu_record_image* pImage) {
  return pImage ? pImage->image.GetFields().size() : 0;
}

vu_status vu_record_image_get_field(const vu_record_image* pImage, size_t nIndex,
                                    vu_record_field* pField, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    // The two Require calls are joined by || so that the second, which reads the field list, is
    // skipped for a null image. With 3 fields the indexes 0 to 2 pass; with none, no index does.
    if (!vu::Require(pImage && pField, pError, "image or result pointer is null") ||
        !vu::Require(nIndex < pImage->image.GetFields().size(), pError,
                     "index past the last field")) {
      return VU_ERROR_ARGUMENT;
    }
    ToField(pImage->image.GetFields()[nIndex], *pField);
    return vu::Succeed(pError);
  });
}

vu_status vu_record_image_find_field(const vu_record_image* pImage, const char* pId,
                                     size_t nIdLength, int* pFound, vu_record_field* pField,
                                     vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strId;
    if (!vu::Require(pImage && pFound && pField, pError, "image or result pointer is null") ||
        !vu::ToString(pId, nIdLength, strId, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    const CRecordImage::SField* pHeld = pImage->image.FindField(strId);
    *pFound = vu::ToInt(pHeld != nullptr);
    // An id that is not held is no error: the call returns VU_OK, *pFound is 0 and *pField keeps
    // what the caller had in it, so read it only when *pFound is set.
    if (pHeld) ToField(*pHeld, *pField);
    return vu::Succeed(pError);
  });
}

const vu_page_image* vu_record_image_get_page(const vu_record_image* pImage) {
  // The page is part of the record image and goes with it, so it must never reach
  // vu_page_image_destroy. A null page stays null through the cast.
  return pImage ? reinterpret_cast<const vu_page_image*>(pImage->image.GetPage()) : nullptr;
}

uint64_t vu_record_image_get_cut_count(const vu_record_image* pImage) {
  return pImage ? pImage->image.GetCutCount() : 0;
}

}  // extern "C"
