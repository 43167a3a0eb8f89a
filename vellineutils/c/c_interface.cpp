#include "vellineutils/c/c_interface.h"

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include <boost/lexical_cast.hpp>

namespace vu {
namespace {

// The number of bytes of `szText` that fit `nRoom` bytes without cutting a
// UTF-8 sequence.
std::size_t FittingLength(const char* szText, std::size_t nRoom) {
  std::size_t nLength = std::strlen(szText);
  if (nLength <= nRoom) return nLength;
  // szText[nLength] is the first byte dropped, and while it continues a sequence the cut moves
  // back. For "abc" plus a two-byte letter and room for 4, the cut moves from 4 to 3 and leaves
  // "abc".
  nLength = nRoom;
  while (nLength > 0 && (static_cast<unsigned char>(szText[nLength]) & 0xC0) == 0x80) --nLength;
  return nLength;
}

std::string WithPrefix(const char* szPrefix, const char* szWhat) {
  return std::string(szPrefix) + szWhat;
}

}  // namespace

vu_status Fail(vu_error* pError, vu_status nStatus, const char* szMessage) {
  if (pError) {
    pError->status = nStatus;
    // One byte is held back for the terminator. Nothing here allocates, so this also works when
    // memory has run out.
    const std::size_t nLength = FittingLength(szMessage, sizeof pError->message - 1);
    std::memcpy(pError->message, szMessage, nLength);
    pError->message[nLength] = '\0';
  }
  return nStatus;
}

vu_status Succeed(vu_error* pError) {
  if (pError) {
    pError->status = VU_OK;
    pError->message[0] = '\0';
  }
  return VU_OK;
}

vu_status FailCurrentException(vu_error* pError) {
  // Building a message may itself run out of memory: the fixed texts need
  // none, and a failure to build one falls back to them.
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Fail(pError, VU_ERROR_MEMORY, "out of memory");
  } catch (const boost::bad_lexical_cast& e) {
    return Fail(pError, VU_ERROR_CONVERSION, e.what());
  } catch (const std::invalid_argument& e) {
    try {
      return Fail(pError, VU_ERROR_CONVERSION, WithPrefix("no number: ", e.what()).c_str());
    } catch (...) {
      return Fail(pError, VU_ERROR_CONVERSION, "no number");
    }
  } catch (const std::out_of_range& e) {
    try {
      return Fail(pError, VU_ERROR_CONVERSION,
                  WithPrefix("number out of range: ", e.what()).c_str());
    } catch (...) {
      return Fail(pError, VU_ERROR_CONVERSION, "number out of range");
    }
  } catch (const std::exception& e) {
    return Fail(pError, VU_ERROR_INTERNAL, e.what());
  } catch (...) {
    return Fail(pError, VU_ERROR_INTERNAL, "unknown error");
  }
}

bool ToString(const char* pText, std::size_t nLength, std::string& strText, vu_error* pError) {
  if (!Require(pText || nLength == 0, pError, "text pointer is null")) return false;
  // An empty text leaves strText as it was, so callers pass a fresh string.
  if (nLength != 0) strText.assign(pText, nLength);
  return true;
}

bool ToWideString(const std::uint16_t* pText, std::size_t nLength, std::wstring& strText,
                  vu_error* pError) {
  if (!Require(pText || nLength == 0, pError, "text pointer is null")) return false;
  // Each 16-bit unit becomes one wchar_t; surrogate pairs are not joined.
  strText.assign(pText, pText + nLength);
  return true;
}

bool RequireBytes(const unsigned char* pData, std::size_t nLength, vu_error* pError) {
  return Require(pData || nLength == 0, pError, "data pointer is null") &&
         Require(nLength <= std::numeric_limits<std::uint32_t>::max(), pError,
                 "length above 4294967295 bytes");
}

bool ToPieces(const vu_piece* pPieces, std::size_t nCount,
              std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces, vu_error* pError) {
  if (!Require(pPieces || nCount == 0, pError, "pieces pointer is null") ||
      !Require(nCount <= std::numeric_limits<std::uint32_t>::max(), pError,
               "more than 4294967295 pieces")) {
    return false;
  }
  vecPieces.clear();
  for (std::size_t i = 0; i < nCount; ++i) {
    if (!RequireBytes(pPieces[i].data, pPieces[i].length, pError)) return false;
    vecPieces.push_back(
        {pPieces[i].position, pPieces[i].data, static_cast<std::uint32_t>(pPieces[i].length)});
  }
  return true;
}

vu_status CopyText(const char* pText, std::size_t nLength, char* pBuffer, std::size_t nSize,
                   std::size_t* pLength, vu_error* pError) {
  if (!Require(pLength && (pBuffer || nSize == 0), pError, "buffer or length pointer is null")) {
    return VU_ERROR_ARGUMENT;
  }
  *pLength = nLength;
  // Even an empty text needs one byte, for the terminator.
  if (nSize == 0) return Fail(pError, VU_ERROR_BUFFER, "buffer too small");
  // nSize includes the terminator: 5 bytes of text fit a size of 6, while a size of 5 takes 4 and
  // fails with *pLength at 5.
  const std::size_t nCopied = nLength < nSize ? nLength : nSize - 1;
  if (nCopied != 0) std::memcpy(pBuffer, pText, nCopied);
  pBuffer[nCopied] = '\0';
  return nCopied == nLength ? Succeed(pError) : Fail(pError, VU_ERROR_BUFFER, "buffer too small");
}

}  // namespace vu
