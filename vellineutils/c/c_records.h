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

#include "vellineutils/feed/insert_reader.h"
#include "vellineutils/vellineutils_c.h"

namespace vu {

class CDecodeRecorder {
 public:
  // Decodes one message (from its GS): whether it decoded, and its protocol
  // log ("" while logging is off).
  using DecodeFn = std::function<std::pair<bool, const char*>(const unsigned char*, std::uint32_t)>;

  // Cuts `pData` into messages as vu_decoder_decode_records describes and
  // records each, calling `fnDecode` for its bytes from its GS on. The
  // records of the previous call are dropped first; the result points into
  // this object.
  vu_decode_records DecodeStream(const unsigned char* pData, std::size_t nLength, bool bFinal,
                                 std::size_t nMaxMessages, const DecodeFn& fnDecode);

  // Where the messages and fields of the last DecodeStream stand.
  vu_decode_places Places() const;

  // The events of the message being decoded.
  void AddField(const std::string& strId);
  void AddValue(const unsigned char* pData, std::size_t nLength);
  void AddPiece(std::uint32_t nPosition, const unsigned char* pData, std::size_t nLength);
  void AddEmptyPartialUpdate();

 private:
  void Record(const unsigned char* pData, const insert_format::SMessageSpan& span,
              const DecodeFn& fnDecode);
  // Appends text; its [start, end) range.
  std::pair<std::uint32_t, std::uint32_t> Append(const void* pText, std::size_t nLength);

  std::vector<vu_decoded_message> m_vecMessages;
  std::vector<vu_decoded_field> m_vecFields;
  std::vector<vu_decoded_piece> m_vecPieces;
  std::vector<vu_message_place> m_vecMessagePlaces;
  std::vector<vu_field_place> m_vecFieldPlaces;
  // Reads the message being decoded in step with the decoder's fields, for
  // their places.
  insert_format::CInsertReader* m_pReader = nullptr;
  std::string m_strText;
  std::string m_strHeaders;  // joined by US
  std::string m_strHeader;   // the header of the message being recorded
  std::string m_strIds;      // joined by US
  std::string m_strValues;   // joined by RS, while m_bValuesJoined
  bool m_bValuesJoined = true;
};

}  // namespace vu

#endif  // VELLINEUTILS_C_C_RECORDS_H_
