// The tool's insert decoder: records the events of one message, field by
// field, and names fields from the dictionary in the protocol log.
#ifndef VELLINE_TOOLS_NAMING_DECODER_H_
#define VELLINE_TOOLS_NAMING_DECODER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <vellineutils/vellineutils.h>

#include "insert_input.h"

// What one field of a message received.
struct CDecodedField {
  enum EKind { eNoValue, eValue, ePartialUpdate, eEmptyPartialUpdate };
  struct CPiece {
    std::uint32_t m_nPosition;
    std::string m_strData;
  };

  std::string m_strId;                  // as written in the message
  const Appendix_AItem* m_pItem = nullptr;  // its record, or null when not held
  EKind m_eKind = eNoValue;             // eNoValue: the decode ended first
  std::string m_strValue;               // eValue: the expanded bytes
  std::vector<CPiece> m_vecPieces;      // ePartialUpdate: in message order
};

class CNamingDecoder : public CKestVellineDecoder {
 public:
  // Identifiers are looked up in `dictionary`, which must outlive the
  // decoder: a name, or an FID written in decimal.
  explicit CNamingDecoder(const CAppendixA& dictionary);

  // Decodes one message with the protocol log on. Returns the decoder's
  // result: false after a decode error.
  bool Decode(std::string_view message, const CVellineParser& parser);

  // The fields of the last decode, in message order.
  const std::vector<CDecodedField>& Fields() const { return m_vecFields; }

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
  const CAppendixA& m_dictionary;
  std::vector<CDecodedField> m_vecFields;
};

// How the decode of one message of an input went.
enum EDecodeResult {
  eNotRead,      // its hexadecimal text was bad: not decoded
  eDecoded,      // decoded without a decode error
  eDecodeError,  // the decoder stopped at a byte that the format forbids
};

// Decodes every message of the input with the dictionary of `context` and
// the control bytes of `options`, and calls `fnReport` with the message, the
// result and the decoder, which holds the message's fields and protocol log.
// Input errors and decode errors are reported through `context`.
void DecodeEachMessage(
    CToolContext& context, const CInputOptions& options,
    const std::function<void(const CInsertMessage&, EDecodeResult, CNamingDecoder&)>& fnReport);

#endif  // VELLINE_TOOLS_NAMING_DECODER_H_
