/*
 * Turns a stretch of input into flat arrays of messages, fields and pieces, whose texts are ranges
 * in one shared buffer. DecodeStream clears the last call's records, lets a splitter cut the input
 * and passes each span to Record. Record reads the header, then runs the decode function, during
 * which the Add methods are expected to be called back, a field first and then its value or
 * pieces. A second reader walks the same bytes in step to supply the places of the fields and,
 * after a failed decode, the fault.
 */
#include "vellineutils/c/c_records.h"

#include <cstring>
#include <tuple>

#include "vellineutils/c/c_interface.h"
#include "vellineutils/feed/insert_faults.h"
#include "vellineutils/feed/insert_reader.h"

namespace vu {
namespace {

using namespace insert_format;

std::uint32_t SectionCode(SReadFault::ESection eSection) {
  switch (eSection) {
    case SReadFault::eHeader:
      return VU_SECTION_HEADER;
    case SReadFault::eIdentifier:
      return VU_SECTION_IDENTIFIER;
    case SReadFault::eValue:
      return VU_SECTION_VALUE;
  }
  // Reached only for a value outside the three sections above.
  return VU_SECTION_NONE;
}

// The text of one call stays within 32-bit offsets: a message may add up to
// 99 bytes of text for each byte it holds.
constexpr std::size_t c_nTextRoom = std::size_t{1} << 31;

const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}

// The mark for a missing offset is translated before narrowing, since the cast alone would keep
// just its low 32 bits.
std::uint32_t Offset32(std::size_t nOffset) {
  return nOffset == c_nNoOffset ? VU_NO_PLACE : static_cast<std::uint32_t>(nOffset);
}

// Appends the text to the joined texts `strJoined`, after `chSeparator`
// unless it is the first.
void Join(std::string& strJoined, bool bFirst, unsigned char chSeparator, const char* pText,
          std::size_t nLength) {
  if (!bFirst) strJoined += static_cast<char>(chSeparator);
  strJoined.append(pText, nLength);
}

}  // namespace

// Ranges are kept as offsets because the buffer may move as it grows. With 10 bytes held,
// appending 3 returns {10, 13}.
std::pair<std::uint32_t, std::uint32_t> CDecodeRecorder::Append(const void* pText,
                                                                std::size_t nLength) {
  const std::uint32_t nStart = static_cast<std::uint32_t>(m_strText.size());
  m_strText.append(static_cast<const char*>(pText), nLength);
  return {nStart, static_cast<std::uint32_t>(m_strText.size())};
}

// Opens a field. The other Add methods change the last entry of m_vecFields, so this must run
// before them.
void CDecodeRecorder::AddField(const std::string& strId) {
  const bool bFirst = m_vecFields.empty();
  Join(m_strIds, bFirst, c_chUS, strId.data(), strId.size());
  // Writes the separator alone; AddValue adds the bytes. A field without a whole value thus keeps
  // an empty slot, and the joined values stay in line with the fields: A, none, C become A RS RS
  // C.
  if (m_bValuesJoined) Join(m_strValues, bFirst, c_chRS, nullptr, 0);
  const auto id = Append(strId.data(), strId.size());
  const std::uint32_t nPieces = static_cast<std::uint32_t>(m_vecPieces.size());
  SInsertField field;
  vu_field_place place{VU_NO_PLACE, 0, VU_NO_PLACE, 0};
  // One step of the reader for each field delivered keeps the two in line. If it cannot follow,
  // the field is still recorded, with VU_NO_PLACE for its offsets.
  if (m_pReader && m_pReader->Next(field)) {
    place = {Offset32(field.nIdOffset), static_cast<std::uint32_t>(field.id.size()),
             Offset32(field.nValueOffset), static_cast<std::uint32_t>(field.value.size())};
  }
  m_vecFieldPlaces.push_back(place);
  // Until another event arrives the field has no value, an empty value range just after its
  // identifier and an empty piece range at the current end.
  m_vecFields.push_back(
      {VU_FIELD_NO_VALUE, id.first, id.second, id.second, id.second, nPieces, nPieces});
}

void CDecodeRecorder::AddValue(const unsigned char* pData, std::size_t nLength) {
  const auto value = Append(pData, nLength);
  // A value that itself holds RS would split into two when the joined text is cut, so joining is
  // given up for the rest of this DecodeStream call. The separate value ranges are unaffected.
  if (m_bValuesJoined && std::memchr(pData, c_chRS, nLength)) {
    m_bValuesJoined = false;
    m_strValues.clear();
  }
  if (m_bValuesJoined) m_strValues.append(reinterpret_cast<const char*>(pData), nLength);
  vu_decoded_field& field = m_vecFields.back();
  field.kind = VU_FIELD_VALUE;
  field.value_start = value.first;
  field.value_end = value.second;
}

// Pieces go to the last field only, so those of one field lie side by side and moving its end is
// enough. A field opened with 5 pieces held covers [5, 7) after two calls.
void CDecodeRecorder::AddPiece(std::uint32_t nPosition, const unsigned char* pData,
                               std::size_t nLength) {
  const auto data = Append(pData, nLength);
  m_vecPieces.push_back({nPosition, data.first, data.second});
  vu_decoded_field& field = m_vecFields.back();
  field.kind = VU_FIELD_PIECES;
  field.end_piece = static_cast<std::uint32_t>(m_vecPieces.size());
}

void CDecodeRecorder::AddEmptyPartialUpdate() {
  m_vecFields.back().kind = VU_FIELD_EMPTY_PARTIAL_UPDATE;
}

void CDecodeRecorder::Record(const unsigned char* pData, const SMessageSpan& span,
                             const DecodeFn& fnDecode) {
  const std::size_t nStart = span.nStart, nGS = span.nGS, nEnd = span.nEnd;
  const bool bComplete = span.bComplete;
  vu_decoded_message message{};
  // Offset and length cover the whole span from nStart, while the decoder sees only the bytes from
  // the GS on. A span with nStart 100, nGS 103 and nEnd 150 has length 50 and decodes 47 bytes.
  message.offset = static_cast<std::uint32_t>(nStart);
  message.length = static_cast<std::uint32_t>(nEnd - nStart);
  const unsigned char* pMessage = pData + nGS;
  const std::uint32_t nLength = static_cast<std::uint32_t>(nEnd - nGS);
  ReadHeader(std::string_view(reinterpret_cast<const char*>(pMessage), nLength), m_strHeader);
  Join(m_strHeaders, m_vecMessages.empty(), c_chUS, m_strHeader.data(), m_strHeader.size());
  std::tie(message.header_start, message.header_end) =
      Append(m_strHeader.data(), m_strHeader.size());
  message.first_field = static_cast<std::uint32_t>(m_vecFields.size());
  CInsertReader reader(pMessage, nLength, nGS);
  // Set only around the decode call, because the reader is a local of this function.
  m_pReader = &reader;
  const std::pair<bool, const char*> decoded = fnDecode(pMessage, nLength);
  m_pReader = nullptr;
  m_vecMessagePlaces.push_back({static_cast<std::uint32_t>(nGS), Offset32(span.nInnerGS),
                                static_cast<std::uint32_t>(reader.HeaderOffset()),
                                static_cast<std::uint32_t>(reader.Header().size())});
  message.end_field = static_cast<std::uint32_t>(m_vecFields.size());
  // The flag needs a decode that succeeded, an empty log and whole values throughout; a message
  // without fields passes too.
  bool bOnlyValues = decoded.first && *decoded.second == '\0';
  for (std::uint32_t i = message.first_field; bOnlyValues && i < message.end_field; ++i) {
    bOnlyValues = m_vecFields[i].kind == VU_FIELD_VALUE;
  }
  if (!decoded.first) {
    // The reader has come as far as the decoder: the rest of the way finds
    // the fault that stopped it.
    SInsertField field;
    while (reader.Next(field)) {
    }
    if (const SReadFault* pFault = reader.Fault()) {
      message.error_section = SectionCode(pFault->eSection);
      // Made relative to the message: a fault at 120 in a message starting at 100 is stored as 20.
      // With no fault found, the error members keep their zeros.
      message.error_offset = static_cast<std::uint32_t>(pFault->nOffset - nStart);
      std::tie(message.reason_start, message.reason_end) =
          Append(pFault->szReason, std::strlen(pFault->szReason));
    }
  }
  std::tie(message.log_start, message.log_end) =
      Append(decoded.second, std::strlen(decoded.second));
  message.flags = (decoded.first ? std::uint32_t{VU_MESSAGE_DECODED} : 0u) |
                  (bComplete ? std::uint32_t{VU_MESSAGE_COMPLETE} : 0u) |
                  (bOnlyValues ? std::uint32_t{VU_MESSAGE_ONLY_VALUES} : 0u);
  m_vecMessages.push_back(message);
}

vu_decode_records CDecodeRecorder::DecodeStream(const unsigned char* pData, std::size_t nLength,
                                                bool bFinal, std::size_t nMaxMessages,
                                                const DecodeFn& fnDecode) {
  m_vecMessages.clear();
  m_vecFields.clear();
  m_vecPieces.clear();
  m_vecMessagePlaces.clear();
  m_vecFieldPlaces.clear();
  m_strText.clear();
  m_strHeaders.clear();
  m_strIds.clear();
  m_strValues.clear();
  m_bValuesJoined = true;
  CMessageSplitter splitter;
  SMessageSpan span;
  // The limits are tested before Next, so a message beyond them is not consumed and can be decoded
  // by a later call. A maximum of 0 means no limit. Text room is checked between messages only, so
  // the last one may run past it.
  for (std::size_t nMessages = 0;
       splitter.Consumed() < nLength && (nMaxMessages == 0 || nMessages < nMaxMessages) &&
       m_strText.size() < c_nTextRoom &&
       splitter.Next(pData, nLength, bFinal, span) == CMessageSplitter::eMessage;
       ++nMessages) {
    Record(pData, span, fnDecode);
  }
  const std::size_t nStart = splitter.Consumed();
  return {m_vecMessages.data(),   m_vecMessages.size(), m_vecFields.data(),
          m_vecFields.size(),     m_vecPieces.data(),   m_vecPieces.size(),
          Bytes(m_strText),       m_strText.size(),     nStart,
          Bytes(m_strHeaders),    m_strHeaders.size(),  Bytes(m_strIds),
          m_strIds.size(),        Bytes(m_strValues),   m_strValues.size(),
          m_bValuesJoined ? 1 : 0};
}

// Places run parallel to the records: entry i belongs to message i or field i of the last call.
vu_decode_places CDecodeRecorder::Places() const {
  return {m_vecMessagePlaces.data(), m_vecMessagePlaces.size(), m_vecFieldPlaces.data(),
          m_vecFieldPlaces.size()};
}

}  // namespace vu
