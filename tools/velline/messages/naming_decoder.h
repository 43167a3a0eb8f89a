// The tool's insert decoder: records the events of one message, field by
// field, names fields from the dictionary, and says where a message that
// the library's decoder rejected goes wrong. Its memory is bounded whatever
// a message holds: the fields of a large message are not all kept.
#ifndef VELLINE_TOOLS_MESSAGES_NAMING_DECODER_H_
#define VELLINE_TOOLS_MESSAGES_NAMING_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <vellineutils/feed/insert_faults.h>
#include <vellineutils/feed/insert_reader.h>
#include <vellineutils/vellineutils.h>

#include "messages/message_input.h"

// What one field of a message received.
struct CDecodedField {
  // eDroppedPartialUpdate: a partial update with data before its first
  // position, which the decoder drops (its value ended, but no event came).
  enum EKind { eNoValue, eValue, ePartialUpdate, eEmptyPartialUpdate, eDroppedPartialUpdate };
  struct CPiece {
    std::uint32_t m_nPosition;
    std::string m_strData;
  };

  std::size_t m_nNumber = 0;                // counted from 1 in its message
  std::string m_strId;                      // as written in the message
  const Appendix_AItem* m_pItem = nullptr;  // its record, or null when not held
  EKind m_eKind = eNoValue;                 // eNoValue: the decode ended first
  std::string m_strValue;                   // eValue: the expanded bytes, empty
                                            // for a field sent without any
  std::vector<CPiece> m_vecPieces;          // ePartialUpdate: in message order
};

// Where a decode failed: the section, the byte at which the decoder
// stopped (in the bytes given to it), and why.
using CDecodeError = insert_format::SFormatFault;

// Appends the protocol log's text of one field, named `strName`, with the
// library's functions that the decoder writes its log with (protocol_log.h).
void AppendLogText(const CDecodedField& field, const std::string& strName, std::string& strText);

class CNamingDecoder : public CKestVellineDecoder {
 public:
  // The fields of a message are held while they take at most this many
  // bytes; a message of more is decoded again for each use of its fields.
  static constexpr std::size_t c_nMostHeldBytes = 256u << 10;

  // Identifiers are looked up in `pDictionary` (a name, or an FID written
  // in decimal), which must outlive the decoder; null for no dictionary.
  // `bProtocolLog` turns the protocol log on. The fields of a message are
  // held while they take at most `nMostHeldBytes` bytes.
  CNamingDecoder(const CAppendixA* pDictionary, bool bProtocolLog,
                 std::size_t nMostHeldBytes = c_nMostHeldBytes);

  // How the lines the library logs during Decode are shown (see
  // CDecodeLogScope); verbose only at first.
  void SetDecodeLog(CDecodeLogScope::EMode eMode) { m_eDecodeLog = eMode; }

  // Takes one message to decode. Returns the decoder's result, found by
  // the library's format check alone: false after a decode error, which
  // Error() then describes. The fields are decoded when first asked for
  // (ReadFields), so that a command that asks for none pays no decode.
  // `message` and `parser` must stay valid while the decode's fields and
  // log are used.
  bool Decode(std::string_view message, const CVellineParser& parser);
  // Decodes the fields of the message taken, once: every call below does.
  void ReadFields();

  // The dictionary that names the fields, or null.
  const CAppendixA* Dictionary() const { return m_pDictionary; }
  // The number of fields of the last decode.
  std::size_t FieldCount() {
    ReadFields();
    return m_nFields;
  }
  // The last field of the last decode, or null when it had none.
  const CDecodedField* LastField() { return FieldCount() ? m_pCurrent : nullptr; }
  // Calls `fnField` with each field of the last decode, in message order;
  // a field is valid during its call only. The fields of a message too
  // large to hold are found by decoding it again, each handed on as its
  // events end, so that memory stays bounded whatever a message holds.
  template <typename FnField>
  void ForEachField(FnField&& fnField) {
    ReadFields();
    if (!m_bHolding) {
      DecodeAgain(fnField);
      return;
    }
    for (std::size_t i = 0; i < m_nFields; ++i) fnField(m_vecFields[i]);
  }
  // Calls `fnText` with the protocol log of the last decode, in parts that
  // each hold whole field lines: the library's log, or for a message too
  // large to hold the same text made field by field. No call while the
  // protocol log is off.
  void ForEachLogPart(const std::function<void(std::string_view)>& fnText);
  // The decode error of the last decode, or null.
  const CDecodeError* Error() const { return m_bError ? &m_error : nullptr; }

 protected:
  void OnFieldId(const std::string& strFieldId) override;
  void OnFieldValue(const unsigned char* pData, std::uint32_t nLength) override;
  void OnFieldPartialUpdate(const unsigned char* pData, std::uint32_t nPosition,
                            std::uint32_t nLength) override;
  void OnFieldEmptyPartialUpdate() override;
  // The dictionary's name of the field; the identifier itself when the
  // dictionary does not hold it.
  const std::string& LookupFieldName(const std::string& strFieldId) override;

 private:
  // The dictionary's record of an identifier, remembered: a capture uses
  // few identifiers, each in many messages.
  const Appendix_AItem* Lookup(const std::string& strFieldId);
  // The room for the field that begins: the next held one, or the one
  // reused field once the message's fields take too many bytes.
  CDecodedField& NextField();
  // The field that begins or the decode that ends closes the current
  // field: one that got no event though its value ended was dropped.
  void CloseField(bool bLast);
  // Decodes the last message again, calling `fnField` with each field as
  // its events end.
  void DecodeAgain(const std::function<void(const CDecodedField&)>& fnField);
  // Runs the library's decoder over the message, the raw fields not yet read.
  bool ParseMessage();
  // Whether the raw value of the current field is empty: the decoder hands
  // an empty value and a value of the one byte 0 over alike.
  bool RawValueIsEmpty();

  const CAppendixA* m_pDictionary;
  const bool m_bProtocolLog;
  CDecodeLogScope::EMode m_eDecodeLog = CDecodeLogScope::eVerboseOnly;
  const std::size_t m_nMostHeldBytes;
  std::unordered_map<std::string, const Appendix_AItem*> m_mapLookedUp;
  // Kept from message to message, so that their strings keep their room.
  std::vector<CDecodedField> m_vecFields;
  CDecodedField m_unheld;  // every field of a message too large to hold
  CDecodedField* m_pCurrent = nullptr;
  std::size_t m_nFields = 0;
  bool m_bHolding = true;     // the fields of the last decode are all held
  bool m_bFieldsRead = true;  // ReadFields has decoded the message taken
  std::size_t m_nHeldBytes = 0;
  std::string_view m_message;
  const CVellineParser* m_pParser = nullptr;
  // The message's raw fields, read only as far as a value of one byte 0
  // asks: most messages never start it.
  std::optional<insert_format::CInsertReader> m_rawReader;
  insert_format::SInsertField m_rawField;
  // Set while ForEachField decodes again: each field as it ends.
  const std::function<void(const CDecodedField&)>* m_pfnField = nullptr;
  bool m_bError = false;
  CDecodeError m_error;
};

// How the decode of one message of an input went.
enum EDecodeResult {
  eNotRead,      // its hexadecimal text was bad: not decoded
  eDecoded,      // decoded without a decode error
  eDecodeError,  // the decoder stopped at a byte that the format forbids
};

// "decode error in the value of field 3 (BID) at byte 1234: longer than 479
// bytes": the error of the last decode, its offset in the message's source.
std::string DecodeErrorText(const CInsertMessage& message, CNamingDecoder& decoder);

// The handler of ForEachMessage that decodes each message as
// DecodeEachMessage does and calls `fnReport`, with a decoder of its own.
// Notes on standard error a message start (GS) inside a decoded message,
// which the decoder reads as data, and remembers a malformed message: the
// message before it may have lost its FS.
void NoteInnerGS(CToolContext& context, const CInsertMessage& message);

std::function<void(const CInsertMessage&)> MakeDecodingHandler(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport);

// Decodes every message of the input with the control bytes of `options`,
// naming fields from `pDictionary` (may be null), the protocol log on when
// `bProtocolLog`, and calls `fnReport` with the message, the result and the
// decoder, which gives the message's fields, error and protocol log. Input
// errors and decode errors are reported through `context`; `fnSourceRead`
// as for ForEachMessage.
void DecodeEachMessage(
    CToolContext& context, const CInputOptions& options, const CAppendixA* pDictionary,
    bool bProtocolLog,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport,
    const std::function<void(const std::string&)>& fnSourceRead = {});

#endif  // VELLINE_TOOLS_MESSAGES_NAMING_DECODER_H_
