// The C interface: the insert encoder and the page row update.
#include <cstddef>
#include <string>
#include <vector>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/c/c_parser_handle.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/feed/velline_parser.h"
#include "vellineutils/page/page_row_update.h"

// The handle holds the encoder by value, so one new and one delete cover both.
struct vu_encoder {
  CKestVellineEncoder encoder;
  // ToPieces stores the caller's data pointers here without copying the bytes, so what one call
  // leaves behind must not be read by the next; each use fills it anew first.
  std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;  // scratch, capacity kept
};

struct vu_page_row_update {
  CPageRowUpdate update;
};

// vu_page_row_update_get_pieces casts the array instead of copying it. Equal sizes keep the step
// from one element to the next, and equal offsets keep each member where C reads it, so a layout
// change on one side stops the build here.
static_assert(sizeof(vu_page_row_piece) == sizeof(CPageRowUpdate::PageRowPiece) &&
                  offsetof(vu_page_row_piece, position) ==
                      offsetof(CPageRowUpdate::PageRowPiece, nPosition) &&
                  offsetof(vu_page_row_piece, length) ==
                      offsetof(CPageRowUpdate::PageRowPiece, nLength),
              "the C piece is handed out in place of the library's");

// vu_encoder_get_refusal casts the encoder's code to int without a table, so both enums have to
// number alike. This compares a single code; a new one needs the same number on both sides.
static_assert(static_cast<int>(VU_REFUSAL_NO_INSERT_BEGUN) ==
                  static_cast<int>(CKestVellineEncoder::eNoInsertBegun),
              "refusal codes are the encoder's");

namespace {

// The status of an encoder call: VU_ERROR_REFUSED with the refusal's text.
vu_status Result(const CKestVellineEncoder& encoder, bool bAccepted, vu_error* pError) {
  // The encoder comes by reference and its text is read in here, after the call that gave
  // bAccepted has finished, so callers can make that call inside the argument list.
  return bAccepted ? vu::Succeed(pError)
                   : vu::Fail(pError, VU_ERROR_REFUSED, encoder.GetRefusalText());
}

// Checks like vu::ToString but copies nothing, so a caller can put off building the string until
// it is needed. Null with length 0 passes as an empty text.
bool RequireText(const char* pText, std::size_t nLength, vu_error* pError) {
  return vu::Require(pText || nLength == 0, pError, "text pointer is null");
}

}  // namespace

extern "C" {

vu_status vu_encoder_create(const vu_parser* pParser, vu_encoder** ppEncoder, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    // A failed check returns before anything is allocated, and *ppEncoder is assigned only once
    // the encoder is built, so a failure leaves the caller's pointer as it was.
    if (!vu::Require(pParser && ppEncoder, pError, "parser or result pointer is null")) {
      return VU_ERROR_ARGUMENT;
    }
    *ppEncoder = new vu_encoder{CKestVellineEncoder(pParser->parser), {}};
    return vu::Succeed(pError);
  });
}

void vu_encoder_destroy(vu_encoder* pEncoder) { delete pEncoder; }

void vu_encoder_set_compression(vu_encoder* pEncoder, int bCompress) {
  // C passes the flag as an int: 0 turns compression off, while 1, 2 or -1 turn it on.
  if (pEncoder) pEncoder->encoder.SetCompression(bCompress != 0);
}

int vu_encoder_get_compression(const vu_encoder* pEncoder) {
  return pEncoder ? vu::ToInt(pEncoder->encoder.GetCompression()) : 0;
}

vu_status vu_encoder_begin_insert(vu_encoder* pEncoder, const char* pHeader, size_t nLength,
                                  vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strHeader;
    // The chain stops at the first check that fails, and the encoder is used only after all have
    // passed.
    if (!vu::Require(pEncoder, pError, "encoder pointer is null") ||
        !vu::ToString(pHeader, nLength, strHeader, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    return Result(pEncoder->encoder, pEncoder->encoder.BeginInsert(strHeader), pError);
  });
}

vu_status vu_encoder_add_field_value(vu_encoder* pEncoder, const char* pId, size_t nIdLength,
                                     const unsigned char* pData, size_t nLength, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strId;
    if (!vu::Require(pEncoder, pError, "encoder pointer is null") ||
        !vu::ToString(pId, nIdLength, strId, pError) || !vu::RequireBytes(pData, nLength, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    const bool bAccepted =
        pEncoder->encoder.AddFieldValue(strId, pData, static_cast<std::uint32_t>(nLength));
    return Result(pEncoder->encoder, bAccepted, pError);
  });
}

vu_status vu_encoder_add_field_partial_update(vu_encoder* pEncoder, const char* pId,
                                              size_t nIdLength, const vu_piece* pPieces,
                                              size_t nCount, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strId;
    // The null check has to stay first: the ToPieces call in the same condition already reaches
    // through pEncoder for the scratch vector.
    if (!vu::Require(pEncoder, pError, "encoder pointer is null") ||
        !vu::ToString(pId, nIdLength, strId, pError) ||
        !vu::ToPieces(pPieces, nCount, pEncoder->vecPieces, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    const std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces = pEncoder->vecPieces;
    const bool bAccepted = pEncoder->encoder.AddFieldPartialUpdate(
        strId, vecPieces.data(), static_cast<std::uint32_t>(vecPieces.size()));
    return Result(pEncoder->encoder, bAccepted, pError);
  });
}

// The order of begin, add and end is not tracked in this layer. A call out of turn goes to the
// encoder, and its answer becomes the status.
vu_status vu_encoder_end_insert(vu_encoder* pEncoder, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pEncoder, pError, "encoder pointer is null")) return VU_ERROR_ARGUMENT;
    return Result(pEncoder->encoder, pEncoder->encoder.EndInsert(), pError);
  });
}

const unsigned char* vu_encoder_get_data(const vu_encoder* pEncoder, size_t* pLength) {
  // A null encoder reads as length 0 and a null pointer; pLength itself may be null when the
  // length is not wanted.
  if (pLength) *pLength = pEncoder ? pEncoder->encoder.GetLength() : 0;
  return pEncoder ? pEncoder->encoder.GetData() : nullptr;
}

int vu_encoder_get_refusal(const vu_encoder* pEncoder) {
  return pEncoder ? static_cast<int>(pEncoder->encoder.GetRefusal()) : VU_REFUSAL_NONE;
}

vu_status vu_page_row_update_create(vu_page_row_update** ppUpdate, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(ppUpdate, pError, "result pointer is null")) return VU_ERROR_ARGUMENT;
    *ppUpdate = new vu_page_row_update();
    return vu::Succeed(pError);
  });
}

void vu_page_row_update_destroy(vu_page_row_update* pUpdate) { delete pUpdate; }

vu_status vu_page_row_update_choose(vu_page_row_update* pUpdate, const vu_encoder* pEncoder,
                                    const unsigned char* pOld, size_t nOld,
                                    const unsigned char* pNew, size_t nNew, int bPiecesAllowed,
                                    int* pKind, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    if (!vu::Require(pUpdate && pEncoder && pKind, pError,
                     "update, encoder or result pointer is null") ||
        !vu::RequireBytes(pOld, nOld, pError) || !vu::RequireBytes(pNew, nNew, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    *pKind = static_cast<int>(
        pUpdate->update.Choose(pEncoder->encoder, pOld, static_cast<std::uint32_t>(nOld), pNew,
                               static_cast<std::uint32_t>(nNew), bPiecesAllowed != 0));
    return vu::Succeed(pError);
  });
}

const vu_page_row_piece* vu_page_row_update_get_pieces(const vu_page_row_update* pUpdate,
                                                       size_t* pCount) {
  // No update and no pieces look the same to the caller: count 0 and a null pointer, whatever
  // data() would give for an empty vector.
  if (!pUpdate || pUpdate->update.GetPieces().empty()) {
    if (pCount) *pCount = 0;
    return nullptr;
  }
  if (pCount) *pCount = pUpdate->update.GetPieces().size();
  // The caller gets the update's own array and must not free it, nor use it after the next choose
  // or destroy.
  return reinterpret_cast<const vu_page_row_piece*>(pUpdate->update.GetPieces().data());
}

uint32_t vu_page_row_update_get_cost(const vu_page_row_update* pUpdate) {
  return pUpdate ? pUpdate->update.GetCost() : 0;
}

vu_status vu_encoder_add_page_row_update(vu_encoder* pEncoder, const char* pId, size_t nIdLength,
                                         const vu_page_row_update* pUpdate,
                                         const unsigned char* pNew, size_t nNew, vu_error* pError) {
  return vu::Guard(pError, [&]() -> vu_status {
    std::string strId;
    if (!vu::Require(pEncoder && pUpdate, pError, "encoder or update pointer is null") ||
        !RequireText(pId, nIdLength, pError) || !vu::RequireBytes(pNew, nNew, pError)) {
      return VU_ERROR_ARGUMENT;
    }
    CKestVellineEncoder& encoder = pEncoder->encoder;
    const CPageRowUpdate& update = pUpdate->update;
    if (update.GetKind() == CPageRowUpdate::eUnchanged) return vu::Succeed(pError);
    strId.assign(pId, nIdLength);
    if (update.GetKind() == CPageRowUpdate::eFullRow) {
      return Result(encoder, encoder.AddFieldValue(strId, pNew, static_cast<std::uint32_t>(nNew)),
                    pError);
    }
    update.GetEncoderPieces(pNew, pEncoder->vecPieces);
    return Result(
        encoder,
        encoder.AddFieldPartialUpdate(strId, pEncoder->vecPieces.data(),
                                      static_cast<std::uint32_t>(pEncoder->vecPieces.size())),
        pError);
  });
}

}  // extern "C"
