// Decoding a stretch of input into the flat records of
// vu_decoder_decode_records: cutting it into messages, recording each
// message's place, header and decode error, and the events its decoder
// delivers.
#ifndef VELLINEUTILS_C_C_RECORDS_H_
#define VELLINEUTILS_C_C_RECORDS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vellineutils/vellineutils_c.h"

namespace vu {

class CDecodeRecorder {
 public:
  // Decodes one message (from its GS): whether it decoded, and its protocol
  // log ("" while logging is off).
  using DecodeFn =
      std::function<std::pair<bool, const char*>(const unsigned char*, std::uint32_t)>;

  // Cuts `pData` into messages as vu_decoder_decode_records describes and
  // records each, calling `fnDecode` for its bytes from its GS on. The
  // records of the previous call are dropped first; the result points into
  // this object.
  vu_decode_records DecodeStream(const unsigned char* pData, std::size_t nLength, bool bFinal,
                                 std::size_t nMaxMessages, const DecodeFn& fnDecode);

  // Appends one record whose text is the `nLength` bytes at `pText`.
  void Add(std::uint32_t nKind, std::uint32_t nNumber, const void* pText, std::size_t nLength);

 private:
  // The message of `nLength` bytes at `pData`, its GS at `nGS`.
  void Record(const unsigned char* pData, std::size_t nStart, std::size_t nGS, std::size_t nEnd,
              bool bComplete, const DecodeFn& fnDecode);

  std::vector<vu_decode_record> m_vecRecords;
  std::string m_strText;
};

}  // namespace vu

#endif  // VELLINEUTILS_C_C_RECORDS_H_
