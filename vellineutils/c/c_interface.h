// Helpers shared by the functions of the C interface: turning every C++
// exception into a status with its message, checking arguments and copying
// results into the caller's buffers.
#ifndef VELLINEUTILS_C_C_INTERFACE_H_
#define VELLINEUTILS_C_C_INTERFACE_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/norv/singleton.h"
#include "vellineutils/vellineutils_c.h"

namespace vu {

// Stores `nStatus` and `szMessage` (cut at a UTF-8 character boundary to
// fit) in `pError`, if there is one. Returns `nStatus`.
vu_status Fail(vu_error* pError, vu_status nStatus, const char* szMessage);

// Marks `pError`, if there is one, as a success. Returns VU_OK.
vu_status Succeed(vu_error* pError);

// The status and message for the exception being handled.
vu_status FailCurrentException(vu_error* pError);

// Runs `fn`, which returns a status, and turns any exception it raises into
// a status and message. `fn` reports its own failures through Fail().
template <typename Fn>
vu_status Guard(vu_error* pError, Fn&& fn) noexcept {
  try {
    return fn();
  } catch (...) {
    return FailCurrentException(pError);
  }
}

// VU_ERROR_ARGUMENT naming `szWhat` unless `bPresent`.
inline bool Require(bool bPresent, vu_error* pError, const char* szWhat) {
  if (!bPresent) Fail(pError, VU_ERROR_ARGUMENT, szWhat);
  return bPresent;
}

// The text (pointer, length) as a string; a null pointer is accepted only
// with length 0.
bool ToString(const char* pText, std::size_t nLength, std::string& strText, vu_error* pError);

// The UTF-16 text as a wide string of one wchar_t per unit, at either width
// of wchar_t, so that the validators count and judge the units as they do
// where wchar_t has 16 bits: a surrogate, paired or not, is one character
// that no validator accepts in place of a digit, letter or separator.
bool ToWideString(const std::uint16_t* pText, std::size_t nLength, std::wstring& strText,
                  vu_error* pError);

// True when `nLength` fits the 32-bit lengths of the feed operations, and
// bytes are given unless the length is 0.
bool RequireBytes(const unsigned char* pData, std::size_t nLength, vu_error* pError);

// The `nCount` pieces at `pPieces` as the library takes them, into
// `vecPieces` (emptied first; its capacity is kept). False, with the error
// stored, for a null array or a piece RequireBytes refuses.
bool ToPieces(const vu_piece* pPieces, std::size_t nCount,
              std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces, vu_error* pError);

// Copies `nLength` bytes of `pText` into the caller's buffer as the header
// describes; VU_OK or VU_ERROR_BUFFER.
vu_status CopyText(const char* pText, std::size_t nLength, char* pBuffer, std::size_t nSize,
                   std::size_t* pLength, vu_error* pError);
inline vu_status CopyText(const std::string& strText, char* pBuffer, std::size_t nSize,
                          std::size_t* pLength, vu_error* pError) {
  return CopyText(strText.data(), strText.size(), pBuffer, nSize, pLength, pError);
}

inline int ToInt(bool b) { return b ? 1 : 0; }

// Keeps `reading` as what vu_last_reading tells of `nFile` (a VU_FILE_
// value), and reports it: VU_OK for a complete reading (or none),
// VU_ERROR_FILE with its message otherwise.
vu_status ReportReading(int nFile, const CConfigurationReading& reading, vu_error* pError);

// For `error`, raised by creating the file `nFile`: when it is a conversion
// error that a line raised, reports the line as this thread's last reading
// tells it, with VU_ERROR_CONVERSION, into `nStatus`. False for any other
// error, which the caller passes on.
bool ReportLineError(int nFile, const std::logic_error& error, vu_error* pError,
                     vu_status& nStatus);

// The process-wide `T` into *ppHandle, created (its file read) on first
// use, and the report of its last reading (ReportReading). A line whose
// conversion error ends the creation gives no handle and the message of the
// reading's account.
template <typename T, typename Handle>
vu_status InstanceWithReading(int nFile, Handle** ppHandle, vu_error* pError) {
  T* pFile = nullptr;
  try {
    pFile = norv::NorvSingleton<T>::Instance();
  } catch (const std::logic_error& error) {
    vu_status nStatus = VU_OK;
    if (!ReportLineError(nFile, error, pError, nStatus)) throw;
    return nStatus;
  }
  *ppHandle = reinterpret_cast<Handle*>(pFile);
  return ReportReading(nFile, pFile->GetLastReading(), pError);
}

// The dictionary and then the partial-update list, as their _instance
// calls report them: VU_OK, or the first one's error.
vu_status ReadProcessFiles(vu_error* pError);

}  // namespace vu

#endif  // VELLINEUTILS_C_C_INTERFACE_H_
