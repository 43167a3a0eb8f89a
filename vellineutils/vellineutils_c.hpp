// C++ over the C interface, header only: what a C++ client of any compiler
// (Microsoft's included) uses, since it crosses the library's boundary
// through the flat C functions of vellineutils_c.h alone and compiles with
// the client's own compiler and standard library.
//
// Handles are move-only objects that destroy what they own; a failing call
// throws vuc::CError with the status and the message of its vu_error.
// Texts and bytes go in as views (CBytes takes a std::string_view, a byte
// vector or a pointer and a length) and come out as views where the C
// interface hands out its own memory, valid as long as the C function says
// (until the next call on the object, mostly), or as strings where it
// copies into a buffer. The threading rules of vellineutils_c.h apply.
#ifndef VELLINEUTILS_VELLINEUTILS_C_HPP_
#define VELLINEUTILS_VELLINEUTILS_C_HPP_

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vellineutils/vellineutils_c.h"

namespace vuc {

// A failure of the C interface: its status (a VU_ERROR_ value) and message.
class CError : public std::runtime_error {
 public:
  // The status and the message of the failed call.
  CError(vu_status nStatus, const char* szMessage)
      : std::runtime_error(szMessage), m_nStatus(nStatus) {}
  // The status: a VU_ERROR_ value.
  vu_status Status() const noexcept { return m_nStatus; }

 private:
  vu_status m_nStatus;
};

// A view of bytes: message bytes, a value, a row.
class CBytes {
 public:
  CBytes() = default;
  // No bytes; `nLength` bytes at `pData`; the bytes of a text, a string or
  // a byte vector, which must outlive the view.
  CBytes(const unsigned char* pData, std::size_t nLength) : m_pData(pData), m_nLength(nLength) {}
  CBytes(std::string_view svText)
      : m_pData(reinterpret_cast<const unsigned char*>(svText.data())), m_nLength(svText.size()) {}
  CBytes(const char* szText) : CBytes(std::string_view(szText)) {}
  CBytes(const std::string& strText) : CBytes(std::string_view(strText)) {}
  CBytes(const std::vector<unsigned char>& vecBytes)
      : m_pData(vecBytes.data()), m_nLength(vecBytes.size()) {}

  // The bytes, their number, and the bytes as text.
  const unsigned char* Data() const noexcept { return m_pData; }
  // The number of bytes.
  std::size_t Size() const noexcept { return m_nLength; }
  // The bytes as text.
  std::string_view Text() const noexcept {
    return std::string_view(reinterpret_cast<const char*>(m_pData), m_nLength);
  }

 private:
  const unsigned char* m_pData = nullptr;
  std::size_t m_nLength = 0;
};

// One piece of a partial update: its bytes for a position.
struct SPiece {
  std::uint32_t nPosition;  // where the piece goes
  CBytes bytes;             // its bytes
};

namespace detail {

// Calls `fn` with a vu_error* and throws when it fails.
template <typename Fn>
void Call(Fn&& fn) {
  vu_error error;
  const vu_status nStatus = fn(&error);
  if (nStatus != VU_OK) throw CError(nStatus, error.message);
}

// A text result: `fn(buffer, size, &length, &error)`, asked again with a
// buffer of the full length when the first was too small.
template <typename Fn>
std::string ReadText(Fn&& fn) {
  std::vector<char> vecBuffer(64);
  for (;;) {
    std::size_t nLength = 0;
    vu_error error;
    const vu_status nStatus = fn(vecBuffer.data(), vecBuffer.size(), &nLength, &error);
    if (nStatus == VU_ERROR_BUFFER && nLength >= vecBuffer.size()) {
      vecBuffer.resize(nLength + 1);
      continue;
    }
    if (nStatus != VU_OK) throw CError(nStatus, error.message);
    return std::string(vecBuffer.data(), nLength);
  }
}

inline std::vector<vu_piece> Pieces(const std::vector<SPiece>& vecPieces) {
  std::vector<vu_piece> vecOut;
  vecOut.reserve(vecPieces.size());
  for (const SPiece& piece : vecPieces) {
    vecOut.push_back(vu_piece{piece.nPosition, piece.bytes.Data(), piece.bytes.Size()});
  }
  return vecOut;
}

inline std::string_view View(const char* pText, std::size_t nLength) {
  return nLength ? std::string_view(pText, nLength) : std::string_view();
}

// A handle that its _destroy function releases.
template <typename T, void (*Destroy)(T*)>
struct SDestroy {
  void operator()(T* p) const noexcept { Destroy(p); }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, SDestroy<T, Destroy>>;

template <typename T, typename Fn>
T* Create(Fn&& fn) {
  T* p = nullptr;
  Call([&](vu_error* pError) { return fn(&p, pError); });
  return p;
}

// The items [begin, end) of an owner, each made as Item(owner, index): the
// messages, fields and pieces of decoded records, a checker's problems, a
// record image's fields.
template <typename Item, typename Owner>
class CIndexRange {
 public:
  class iterator {
   public:
    iterator(const Owner* pOwner, std::size_t n) : m_pOwner(pOwner), m_n(n) {}
    Item operator*() const { return Item(*m_pOwner, m_n); }
    iterator& operator++() {
      ++m_n;
      return *this;
    }
    bool operator==(const iterator& other) const { return m_n == other.m_n; }
    bool operator!=(const iterator& other) const { return m_n != other.m_n; }

   private:
    const Owner* m_pOwner;
    std::size_t m_n;
  };

  CIndexRange(const Owner& owner, std::size_t nBegin, std::size_t nEnd)
      : m_pOwner(&owner), m_nBegin(nBegin), m_nEnd(nEnd) {}
  iterator begin() const { return iterator(m_pOwner, m_nBegin); }
  iterator end() const { return iterator(m_pOwner, m_nEnd); }
  std::size_t size() const { return m_nEnd - m_nBegin; }
  bool empty() const { return m_nEnd == m_nBegin; }
  Item operator[](std::size_t n) const { return Item(*m_pOwner, m_nBegin + n); }

 private:
  const Owner* m_pOwner;
  std::size_t m_nBegin;
  std::size_t m_nEnd;
};

}  // namespace detail

// ---- Logging and configuration ------------------------------------------

// The least severe level that the default sink writes (VU_LOG_WARNING until
// changed; VU_LOG_DEBUG for every line).
inline void SetDefaultLogLevel(int nLevel) {
  detail::Call([&](vu_error* pError) { return vu_set_default_log_level(nLevel, pError); });
}

// Sets the market data directory, once, before the files are read
// (vu_setup).
inline void Setup(std::string_view svDirectory) {
  detail::Call(
      [&](vu_error* pError) { return vu_setup(svDirectory.data(), svDirectory.size(), pError); });
}

// Reads the dictionary from the file `svName` of the directory instead of
// appendix_a.
inline void UseCustomDictionaryFileName(std::string_view svName) {
  detail::Call([&](vu_error* pError) {
    return vu_dictionary_use_custom_file_name(svName.data(), svName.size(), pError);
  });
}

// Reads the partial-update list from the file `svName` of the directory
// instead of appendix_p.
inline void UseCustomPartialListFileName(std::string_view svName) {
  detail::Call([&](vu_error* pError) {
    return vu_partial_list_use_custom_file_name(svName.data(), svName.size(), pError);
  });
}

// ---- Field dictionary ----------------------------------------------------

// One field of the dictionary; the texts are valid while the dictionary is.
struct SField {
  // The field that the C interface gave.
  explicit SField(const vu_field& field)
      : svName(detail::View(field.name, field.name_length)),
        svDdeName(detail::View(field.dde_name, field.dde_name_length)),
        svRippleField(detail::View(field.ripple_field, field.ripple_field_length)),
        nFid(field.fid),
        nType(field.type),
        nLength(field.length),
        nPageRow(field.page_row),
        nPageWidth(field.page_width) {}

  std::string_view svName;         // the field's name
  std::string_view svDdeName;      // its DDE name
  std::string_view svRippleField;  // empty when the file says NULL
  std::int32_t nFid;               // its FID
  int nType;                       // a VU_TYPE_ value
  std::int32_t nLength;            // the longest value, in bytes
  std::int32_t nPageRow;           // 0 for a field that is no page field
  std::int32_t nPageWidth;         // 0 for a field that is no page field
};

// The process's dictionary, read on first use. A view: copies are the same
// dictionary, which lives until DestroyInstance.
class CDictionary {
 public:
  // The process's dictionary, read on the first call.
  [[nodiscard]] static CDictionary Instance() {
    return CDictionary(
        detail::Create<const vu_dictionary>([](const vu_dictionary** pp, vu_error* pError) {
          return vu_dictionary_instance(pp, pError);
        }));
  }
  // Discards the dictionary; the next Instance() reads it again.
  static void DestroyInstance() { vu_dictionary_destroy_instance(); }

  // The FID of a name; 0 for a name not held when `bNameOnly`, otherwise the
  // number the text begins with.
  [[nodiscard]] std::int32_t LookupFid(std::string_view svName, bool bNameOnly = true) const {
    std::int32_t nFid = 0;
    detail::Call([&](vu_error* pError) {
      return vu_dictionary_lookup_fid(m_pDictionary, svName.data(), svName.size(), bNameOnly, &nFid,
                                      pError);
    });
    return nFid;
  }

  // The field's name; the FID in decimal for a field not held.
  [[nodiscard]] std::string LookupName(std::int32_t nFid) const {
    return detail::ReadText(
        [&](char* pBuffer, std::size_t nSize, std::size_t* pLength, vu_error* pError) {
          return vu_dictionary_lookup_name(m_pDictionary, nFid, pBuffer, nSize, pLength, pError);
        });
  }

  // The field of a name or of a FID; none for a field not held.
  [[nodiscard]] std::optional<SField> Find(std::string_view svName) const {
    return FindWith([&](int* pFound, vu_field* pField, vu_error* pError) {
      return vu_dictionary_get_item_by_name(m_pDictionary, svName.data(), svName.size(), pFound,
                                            pField, pError);
    });
  }
  // The field of a FID; none for a field not held.
  [[nodiscard]] std::optional<SField> Find(std::int32_t nFid) const {
    return FindWith([&](int* pFound, vu_field* pField, vu_error* pError) {
      return vu_dictionary_get_item_by_fid(m_pDictionary, nFid, pFound, pField, pError);
    });
  }

  // Calls `fn(const SField&)` for every field of the FID index, in the
  // index's order. An exception of `fn` stops the walk and is rethrown once
  // the library has returned.
  template <typename Fn>
  void ForEach(Fn fn) const {
    struct SVisit {
      Fn* pFn;
      std::exception_ptr pException;
      static int Visit(void* pUserData, const vu_field* pField) {
        SVisit& visit = *static_cast<SVisit*>(pUserData);
        try {
          (*visit.pFn)(SField(*pField));
          return 0;
        } catch (...) {
          visit.pException = std::current_exception();
          return 1;
        }
      }
    } visit{&fn, nullptr};
    detail::Call([&](vu_error* pError) {
      return vu_dictionary_for_each(m_pDictionary, &SVisit::Visit, &visit, pError);
    });
    if (visit.pException) std::rethrow_exception(visit.pException);
  }

  // The C interface's handle, for calls this header does not wrap.
  const vu_dictionary* Get() const noexcept { return m_pDictionary; }

 private:
  explicit CDictionary(const vu_dictionary* pDictionary) : m_pDictionary(pDictionary) {}

  template <typename Fn>
  std::optional<SField> FindWith(Fn&& fn) const {
    int nFound = 0;
    vu_field field;
    detail::Call([&](vu_error* pError) { return fn(&nFound, &field, pError); });
    if (!nFound) return std::nullopt;
    return SField(field);
  }

  const vu_dictionary* m_pDictionary;
};

// ---- Validation ------------------------------------------------------------

// A verdict on a value: valid or not, the error code (0 when valid) and the
// explanation of a rejection (empty when valid).
struct SVerdict {
  bool bValid;                 // true when the value is valid
  int nCode;                   // the error code; 0 when valid
  std::string strExplanation;  // why it was rejected; empty when valid
  // True when the value is valid.
  explicit operator bool() const noexcept { return bValid; }
};

// Checks a value (UTF-8) against a type (a VU_TYPE_ value). Logs nothing:
// the verdict carries the explanation.
[[nodiscard]] inline SVerdict Validate(std::string_view svValue, int nType) {
  SVerdict verdict{false, 0, std::string()};
  int nValid = 0;
  verdict.strExplanation = detail::ReadText(
      [&](char* pBuffer, std::size_t nSize, std::size_t* pLength, vu_error* pError) {
        return vu_is_valid_value_explained(svValue.data(), svValue.size(), nType, &nValid,
                                           &verdict.nCode, pBuffer, nSize, pLength, pError);
      });
  verdict.bValid = nValid != 0;
  return verdict;
}

// The same for UTF-16 text, each unit one character.
[[nodiscard]] inline SVerdict Validate(std::u16string_view svValue, int nType) {
  static_assert(sizeof(char16_t) == sizeof(std::uint16_t), "UTF-16 units");
  SVerdict verdict{false, 0, std::string()};
  int nValid = 0;
  verdict.strExplanation = detail::ReadText(
      [&](char* pBuffer, std::size_t nSize, std::size_t* pLength, vu_error* pError) {
        return vu_is_valid_value_explained_w(reinterpret_cast<const std::uint16_t*>(svValue.data()),
                                             svValue.size(), nType, &nValid, &verdict.nCode,
                                             pBuffer, nSize, pLength, pError);
      });
  verdict.bValid = nValid != 0;
  return verdict;
}

// ---- Parser ----------------------------------------------------------------

// The control bytes of a feed.
class CParser {
 public:
  // The usual dialect: CSI 0x9B or ESC '[', position terminator '`', repeat
  // terminator 'b'; the two-byte CSI in force.
  CParser() : CParser(0x9B, 0x1B, '[', '`', 'b') {}
  // A dialect of its own: the one-byte CSI, the two bytes of the two-byte
  // CSI, and the position and repeat terminators.
  CParser(unsigned char chOneByteCSI, unsigned char chTwoByteCSI1, unsigned char chTwoByteCSI2,
          unsigned char chPositionTerminator, unsigned char chRepeatTerminator)
      : m_spParser(detail::Create<vu_parser>([&](vu_parser** pp, vu_error* pError) {
          return vu_parser_create(chOneByteCSI, chTwoByteCSI1, chTwoByteCSI2, chPositionTerminator,
                                  chRepeatTerminator, pp, pError);
        })) {}

  // Puts the two-byte CSI in force, or the one-byte one.
  void SetUseTwoByteCSI(bool bUseTwoByteCSI) {
    vu_parser_set_use_two_byte_csi(m_spParser.get(), bUseTwoByteCSI);
  }

  // True when the bytes hold a position sequence: anywhere, or at their
  // start only when `bAtStartOnly`.
  [[nodiscard]] bool IsPartialUpdate(CBytes bytes, bool bAtStartOnly = false) const {
    int nPartial = 0;
    detail::Call([&](vu_error* pError) {
      return vu_parser_is_partial_update(m_spParser.get(), bytes.Data(), bytes.Size(), bAtStartOnly,
                                         &nPartial, pError);
    });
    return nPartial != 0;
  }

  // The value with its repeat sequences expanded.
  [[nodiscard]] std::vector<unsigned char> ExpandCompressedOctets(CBytes bytes) const {
    std::vector<unsigned char> vecOctets(bytes.Size() + 16);
    for (;;) {
      std::size_t nLength = 0;
      vu_error error;
      const vu_status nStatus =
          vu_parser_expand_compressed_octets(m_spParser.get(), bytes.Data(), bytes.Size(),
                                             vecOctets.data(), vecOctets.size(), &nLength, &error);
      if (nStatus == VU_ERROR_BUFFER && nLength > vecOctets.size()) {
        vecOctets.resize(nLength);
        continue;
      }
      if (nStatus != VU_OK) throw CError(nStatus, error.message);
      vecOctets.resize(nLength);
      return vecOctets;
    }
  }

  // The C interface's handle, for calls this header does not wrap.
  const vu_parser* Get() const noexcept { return m_spParser.get(); }

 private:
  detail::Owned<vu_parser, vu_parser_destroy> m_spParser;
};

// ---- Encoder ---------------------------------------------------------------

// Writes insert messages: BeginInsert, one call per field, EndInsert, then
// Data. What the format cannot carry throws CError with VU_ERROR_REFUSED;
// Refusal() tells the reason (a VU_REFUSAL_ value) and the message stays as
// it was before the call.
class CEncoder {
 public:
  // An encoder writing the dialect of `parser`, which must outlive it.
  explicit CEncoder(const CParser& parser)
      : m_spEncoder(detail::Create<vu_encoder>([&](vu_encoder** pp, vu_error* pError) {
          return vu_encoder_create(parser.Get(), pp, pError);
        })) {}

  // Whether runs of one byte are written as repeat sequences (on at first).
  void SetCompression(bool bCompress) { vu_encoder_set_compression(m_spEncoder.get(), bCompress); }

  // Starts a message with its header.
  void BeginInsert(std::string_view svHeader) {
    detail::Call([&](vu_error* pError) {
      return vu_encoder_begin_insert(m_spEncoder.get(), svHeader.data(), svHeader.size(), pError);
    });
  }
  // Adds a field with a full value.
  void AddFieldValue(std::string_view svId, CBytes value) {
    detail::Call([&](vu_error* pError) {
      return vu_encoder_add_field_value(m_spEncoder.get(), svId.data(), svId.size(), value.Data(),
                                        value.Size(), pError);
    });
  }
  // No pieces: an empty partial update.
  void AddFieldPartialUpdate(std::string_view svId, const std::vector<SPiece>& vecPieces) {
    const std::vector<vu_piece> vecC = detail::Pieces(vecPieces);
    detail::Call([&](vu_error* pError) {
      return vu_encoder_add_field_partial_update(m_spEncoder.get(), svId.data(), svId.size(),
                                                 vecC.data(), vecC.size(), pError);
    });
  }
  // Ends the message with its FS.
  void EndInsert() {
    detail::Call(
        [&](vu_error* pError) { return vu_encoder_end_insert(m_spEncoder.get(), pError); });
  }

  // The message so far, valid until the next call other than Data and Refusal.
  [[nodiscard]] CBytes Data() const {
    std::size_t nLength = 0;
    const unsigned char* pData = vu_encoder_get_data(m_spEncoder.get(), &nLength);
    return CBytes(pData, nLength);
  }
  // Why the last refused call was refused: a VU_REFUSAL_ value.
  [[nodiscard]] int Refusal() const { return vu_encoder_get_refusal(m_spEncoder.get()); }

  // The C interface's handle, for calls this header does not wrap.
  const vu_encoder* Get() const noexcept { return m_spEncoder.get(); }

 private:
  detail::Owned<vu_encoder, vu_encoder_destroy> m_spEncoder;
};

// ---- Decoded records ---------------------------------------------------------

// One piece of a decoded partial update.
struct SDecodedPiece {
  // The piece `n` of the records.
  SDecodedPiece(const vu_decode_records& records, std::size_t n)
      : nPosition(records.pieces[n].position),
        bytes(records.text + records.pieces[n].start,
              records.pieces[n].end - records.pieces[n].start) {}
  std::uint32_t nPosition;  // where the piece goes
  CBytes bytes;             // its data
};

// One decoded field: its identifier and a full value, pieces, an empty
// partial update or no value (Kind(), a VU_FIELD_ value).
class CDecodedField {
 public:
  // The field `n` of the records.
  CDecodedField(const vu_decode_records& records, std::size_t n)
      : m_pRecords(&records), m_pField(&records.fields[n]) {}

  // What the field holds: a VU_FIELD_ value.
  [[nodiscard]] int Kind() const { return static_cast<int>(m_pField->kind); }
  // The field's identifier, as given.
  [[nodiscard]] std::string_view Id() const {
    return Range(m_pField->id_start, m_pField->id_end).Text();
  }
  // The full value (repeat sequences expanded; an empty value is the byte 0).
  [[nodiscard]] CBytes Value() const { return Range(m_pField->value_start, m_pField->value_end); }
  // The pieces of a partial update, in message order.
  [[nodiscard]] detail::CIndexRange<SDecodedPiece, vu_decode_records> Pieces() const {
    return {*m_pRecords, m_pField->first_piece, m_pField->end_piece};
  }

 private:
  CBytes Range(std::uint32_t nStart, std::uint32_t nEnd) const {
    return CBytes(m_pRecords->text + nStart, nEnd - nStart);
  }

  const vu_decode_records* m_pRecords;
  const vu_decoded_field* m_pField;
};

// One decoded message.
class CDecodedMessage {
 public:
  // The message `n` of the records.
  CDecodedMessage(const vu_decode_records& records, std::size_t n)
      : m_pRecords(&records), m_pMessage(&records.messages[n]) {}

  // True when the message decoded without an error or an abort.
  [[nodiscard]] bool Decoded() const { return (m_pMessage->flags & VU_MESSAGE_DECODED) != 0; }
  // True when the message ends with its FS.
  [[nodiscard]] bool Complete() const { return (m_pMessage->flags & VU_MESSAGE_COMPLETE) != 0; }
  // Its first byte in the data, and its length.
  [[nodiscard]] std::uint32_t Offset() const { return m_pMessage->offset; }
  [[nodiscard]] std::uint32_t Length() const { return m_pMessage->length; }
  // The header, its US bytes left out.
  [[nodiscard]] std::string_view Header() const {
    return Text(m_pMessage->header_start, m_pMessage->header_end);
  }
  // Why the decode stopped; empty when it did not.
  [[nodiscard]] std::string_view Reason() const {
    return Text(m_pMessage->reason_start, m_pMessage->reason_end);
  }
  // The protocol log; empty while logging is off.
  [[nodiscard]] std::string_view ProtocolLog() const {
    return Text(m_pMessage->log_start, m_pMessage->log_end);
  }
  // Its fields, in message order.
  [[nodiscard]] detail::CIndexRange<CDecodedField, vu_decode_records> Fields() const {
    return {*m_pRecords, m_pMessage->first_field, m_pMessage->end_field};
  }

 private:
  std::string_view Text(std::uint32_t nStart, std::uint32_t nEnd) const {
    return CBytes(m_pRecords->text + nStart, nEnd - nStart).Text();
  }

  const vu_decode_records* m_pRecords;
  const vu_decoded_message* m_pMessage;
};

// What one decode of a stretch of input gave: a view of what the decoder
// holds, valid (with every message, field and piece of it) until the
// decoder's next decode or its destruction, however the view is copied.
class CDecodedRecords {
 public:
  // The records that a decode gave.
  explicit CDecodedRecords(const vu_decode_records& records) : m_pRecords(&records) {}

  // The messages, in input order.
  [[nodiscard]] detail::CIndexRange<CDecodedMessage, vu_decode_records> Messages() const {
    return {*m_pRecords, 0, m_pRecords->message_count};
  }
  // The bytes of the input that the messages took.
  [[nodiscard]] std::size_t Consumed() const { return m_pRecords->consumed; }

 private:
  const vu_decode_records* m_pRecords;
};

// Decodes the messages of a stretch of input into records.
class CDecoder {
 public:
  CDecoder()
      : m_spDecoder(detail::Create<vu_decoder>([](vu_decoder** pp, vu_error* pError) {
          const vu_decoder_callbacks callbacks = {nullptr, nullptr, nullptr, nullptr, nullptr};
          return vu_decoder_create(&callbacks, nullptr, pp, pError);
        })) {}

  // Whether the decodes write a protocol log (off at first).
  void EnableProtocolLogging(bool bEnable) {
    vu_decoder_enable_protocol_logging(m_spDecoder.get(), bEnable);
  }

  // The messages of `input`: with `bFinal` the rest after the last FS is one
  // more message (not complete) when it holds a GS; at most `nMaxMessages`
  // (0: no limit). The records are the decoder's: valid until its next
  // Decode or its destruction.
  [[nodiscard]] CDecodedRecords Decode(const CParser& parser, CBytes input, bool bFinal = true,
                                       std::size_t nMaxMessages = 0) {
    detail::Call([&](vu_error* pError) {
      return vu_decoder_decode_records(m_spDecoder.get(), parser.Get(), input.Data(), input.Size(),
                                       bFinal, nMaxMessages, m_spRecords.get(), pError);
    });
    return CDecodedRecords(*m_spRecords);
  }

 private:
  detail::Owned<vu_decoder, vu_decoder_destroy> m_spDecoder;
  // Where the last decode's arrays are told, at a place of its own, so that
  // its views stay valid when the decoder is moved.
  std::unique_ptr<vu_decode_records> m_spRecords = std::make_unique<vu_decode_records>();
};

// ---- Checker -----------------------------------------------------------------

// One problem of an insert, as the checker found it; the texts are valid
// until the checker's next check.
struct SProblem {
  // The problem `n` of the checker's last insert.
  SProblem(const vu_checker& checker, std::size_t n) {
    vu_check_problem problem;
    detail::Call(
        [&](vu_error* pError) { return vu_check_get_problem(&checker, n, &problem, pError); });
    nField = problem.field;
    svId = detail::View(problem.id, problem.id_length);
    bHeld = problem.held != 0;
    nFid = problem.fid;
    svName = detail::View(problem.name, problem.name_length);
    nKind = problem.kind;
    svKindName = problem.kind_name;
    bHasCode = problem.has_code != 0;
    nCode = problem.code;
    svText = detail::View(problem.text, problem.text_length);
    svExplanation = detail::View(problem.explanation, problem.explanation_length);
  }

  std::uint32_t nField;            // the field's place, from 1; 0 for none
  std::string_view svId;           // the field's identifier as given; empty for none
  bool bHeld;                      // true when the dictionary holds the field
  std::int32_t nFid;               // the field's FID when held, else 0
  std::string_view svName;         // the field's name when held, else empty
  int nKind;                       // a VU_CHECK_ value
  std::string_view svKindName;     // the kind's name, as the tool's JSON writes it
  bool bHasCode;                   // true for an invalid value
  int nCode;                       // the validator's error code when bHasCode, else 0
  std::string_view svText;         // what is wrong, in words
  std::string_view svExplanation;  // why; empty when there is none
};

// Finds the problems of an insert against the process's dictionary and
// partial-update list.
class CChecker {
 public:
  CChecker()
      : m_spChecker(detail::Create<vu_checker>(
            [](vu_checker** pp, vu_error* pError) { return vu_checker_create(pp, pError); })) {}

  // Whether the sanitizer's warnings reach the log while checking (off at
  // first: the sanitizer is asked quietly).
  void SetSanitizerWarnings(bool bLog) {
    vu_checker_set_sanitizer_warnings(m_spChecker.get(), bLog);
  }

  // Decodes and judges one message; false when it did not decode (its
  // problems then end with a VU_CHECK_DECODE_ERROR).
  bool CheckInsert(const CParser& parser, CBytes message) {
    int nDecoded = 0;
    detail::Call([&](vu_error* pError) {
      return vu_check_insert(m_spChecker.get(), parser.Get(), message.Data(), message.Size(),
                             &nDecoded, pError);
    });
    return nDecoded != 0;
  }

  // Judges an insert field by field, beside an encoder.
  void BeginInsert(std::string_view svHeader) {
    detail::Call([&](vu_error* pError) {
      return vu_check_begin_insert(m_spChecker.get(), svHeader.data(), svHeader.size(), pError);
    });
  }
  // A field with a full value.
  void AddFieldValue(std::string_view svId, CBytes value) {
    detail::Call([&](vu_error* pError) {
      return vu_check_add_field_value(m_spChecker.get(), svId.data(), svId.size(), value.Data(),
                                      value.Size(), pError);
    });
  }
  // A field with a partial update of these pieces.
  void AddFieldPartialUpdate(std::string_view svId, const std::vector<SPiece>& vecPieces) {
    const std::vector<vu_piece> vecC = detail::Pieces(vecPieces);
    detail::Call([&](vu_error* pError) {
      return vu_check_add_field_partial_update(m_spChecker.get(), svId.data(), svId.size(),
                                               vecC.data(), vecC.size(), pError);
    });
  }

  // The problems since the insert began.
  [[nodiscard]] detail::CIndexRange<SProblem, vu_checker> Problems() const {
    return {*m_spChecker, 0, vu_check_problem_count(m_spChecker.get())};
  }

 private:
  detail::Owned<vu_checker, vu_checker_destroy> m_spChecker;
};

// ---- Page and record images ----------------------------------------------------

// A page image that another object owns (a record image's page).
class CPageView {
 public:
  // A view of the page image `pImage`, which its owner keeps.
  explicit CPageView(const vu_page_image* pImage) : m_pImage(pImage) {}

  // The width of a row, and the number of rows.
  [[nodiscard]] std::uint32_t Width() const { return vu_page_image_get_width(m_pImage); }
  [[nodiscard]] std::uint32_t RowCount() const { return vu_page_image_get_row_count(m_pImage); }
  // Row `nRow` (from 1), valid until the image changes; nullopt for a row
  // the image does not hold.
  [[nodiscard]] std::optional<std::string_view> Row(std::uint32_t nRow) const {
    const unsigned char* pRow = vu_page_image_get_row(m_pImage, nRow);
    if (!pRow) return std::nullopt;
    return CBytes(pRow, Width()).Text();
  }

 protected:
  const vu_page_image* m_pImage;  // the image viewed
};

// A page as its subscribers see it. Applying gives a VU_APPLIED value.
class CPageImage : public CPageView {
 public:
  // `nRows` rows of `nWidth` spaces.
  CPageImage(std::uint32_t nWidth, std::uint32_t nRows)
      : CPageImage(detail::Create<vu_page_image>([&](vu_page_image** pp, vu_error* pError) {
          return vu_page_image_create(nWidth, nRows, pp, pError);
        })) {}
  // As many rows of `nWidth` as the dictionary's page fields of that width.
  [[nodiscard]] static CPageImage ForWidth(const CDictionary& dictionary, std::uint32_t nWidth) {
    return CPageImage(detail::Create<vu_page_image>([&](vu_page_image** pp, vu_error* pError) {
      return vu_page_image_create_for_width(dictionary.Get(), nWidth, pp, pError);
    }));
  }

  // Sets a row to a full value.
  int SetRow(std::uint32_t nRow, CBytes value) {
    int nApplied = 0;
    detail::Call([&](vu_error* pError) {
      return vu_page_image_set_row(m_spImage.get(), nRow, value.Data(), value.Size(), &nApplied,
                                   pError);
    });
    return nApplied;
  }
  // Applies the pieces of a partial update to a row.
  int ApplyPieces(std::uint32_t nRow, const std::vector<SPiece>& vecPieces) {
    const std::vector<vu_piece> vecC = detail::Pieces(vecPieces);
    int nApplied = 0;
    detail::Call([&](vu_error* pError) {
      return vu_page_image_apply_pieces(m_spImage.get(), nRow, vecC.data(), vecC.size(), &nApplied,
                                        pError);
    });
    return nApplied;
  }
  // Sets every row back to spaces.
  void Clear() { vu_page_image_clear(m_spImage.get()); }

 private:
  explicit CPageImage(vu_page_image* pImage) : CPageView(pImage), m_spImage(pImage) {}

  detail::Owned<vu_page_image, vu_page_image_destroy> m_spImage;
};

// One field of a record image; valid until the image changes.
struct SRecordField {
  // The field that the C interface gave, or the field `n` of an image.
  explicit SRecordField(const vu_record_field& field)
      : nFid(field.fid),
        svId(detail::View(field.id, field.id_length)),
        value(field.value, field.value_length),
        nRow(field.row) {}
  SRecordField(const vu_record_image& image, std::size_t n) : SRecordField(Get(image, n)) {}

  std::int32_t nFid;      // 0 when the identifier resolves to none
  std::string_view svId;  // the identifier of its first update
  CBytes value;           // a row field's row
  std::uint32_t nRow;     // its row in the record's page, or 0

 private:
  static vu_record_field Get(const vu_record_image& image, std::size_t n) {
    vu_record_field field;
    detail::Call(
        [&](vu_error* pError) { return vu_record_image_get_field(&image, n, &field, pError); });
    return field;
  }
};

// A record as a subscriber's cache holds it. The dictionary must stay.
class CRecordImage {
 public:
  // An empty record, whose fields `dictionary` names.
  explicit CRecordImage(const CDictionary& dictionary)
      : m_spImage(detail::Create<vu_record_image>([&](vu_record_image** pp, vu_error* pError) {
          return vu_record_image_create(dictionary.Get(), pp, pError);
        })) {}

  // Decodes one message and applies its fields; false after a decode error.
  bool ApplyInsert(const CParser& parser, CBytes message) {
    int nDecoded = 0;
    detail::Call([&](vu_error* pError) {
      return vu_record_image_apply_insert(m_spImage.get(), parser.Get(), message.Data(),
                                          message.Size(), &nDecoded, pError);
    });
    return nDecoded != 0;
  }
  // Applies one field's full value.
  int ApplyValue(std::string_view svId, CBytes value) {
    int nApplied = 0;
    detail::Call([&](vu_error* pError) {
      return vu_record_image_apply_value(m_spImage.get(), svId.data(), svId.size(), value.Data(),
                                         value.Size(), &nApplied, pError);
    });
    return nApplied;
  }

  // The fields in the order of their first update.
  [[nodiscard]] detail::CIndexRange<SRecordField, vu_record_image> Fields() const {
    return {*m_spImage, 0, vu_record_image_get_field_count(m_spImage.get())};
  }
  // The field that `svId` resolves to; none while it has no value.
  [[nodiscard]] std::optional<SRecordField> Find(std::string_view svId) const {
    int nFound = 0;
    vu_record_field field;
    detail::Call([&](vu_error* pError) {
      return vu_record_image_find_field(m_spImage.get(), svId.data(), svId.size(), &nFound, &field,
                                        pError);
    });
    if (!nFound) return std::nullopt;
    return SRecordField(field);
  }
  // The record's page; nullopt while no row field has been updated.
  [[nodiscard]] std::optional<CPageView> Page() const {
    const vu_page_image* pPage = vu_record_image_get_page(m_spImage.get());
    if (!pPage) return std::nullopt;
    return CPageView(pPage);
  }

 private:
  detail::Owned<vu_record_image, vu_record_image_destroy> m_spImage;
};

// ---- Sanitizer -------------------------------------------------------------------

// Makes a row of a 64x14 page fit the page character set, in place; true
// when a byte changed.
inline bool SanitizeQuarnRow(std::string& strRow, std::string_view svPage) {
  int nChanged = 0;
  detail::Call([&](vu_error* pError) {
    return vu_sanitize_quarn_row(strRow.empty() ? nullptr : &strRow[0], strRow.size(),
                                 svPage.data(), svPage.size(), &nChanged, pError);
  });
  return nChanged != 0;
}

}  // namespace vuc

#endif  // VELLINEUTILS_VELLINEUTILS_C_HPP_
