// Reading an insert from a JSON value in the shape that `velline decode
// --json` writes: "header", and "fields", each with "id" and one of "value",
// "pieces" and "empty_partial_update". The bytes of a value or a piece come
// from its "hex" when that is present, else from its "text"; those of the
// header and of an identifier from "header_hex" and "id_hex" likewise.
// Other keys are ignored, so a decode's output is read as it stands.
#ifndef VELLINE_TOOLS_MESSAGES_JSON_INSERT_READER_H_
#define VELLINE_TOOLS_MESSAGES_JSON_INSERT_READER_H_

#include <string>
#include <string_view>
#include <vector>

#include "messages/naming_decoder.h"

struct CInsertJson {
  std::string m_strHeader;
  // In order; m_pItem is left null, m_eKind is never eNoValue.
  std::vector<CDecodedField> m_vecFields;
};

// Reads the JSON value `text` into `insert`. Returns what is wrong with it,
// naming the field ("field 2 (BID): ..."), or the empty string when it was
// read. A message that decode found broken ("complete" false, or an
// "error" that is not null) is refused unless `bAllowIncomplete`: its
// fields are only those read before the break, so an encoded message would
// pass for a whole one.
std::string ReadInsertJson(std::string_view text, CInsertJson& insert, bool bAllowIncomplete);

// "field 2 (BID)": a field by its place in the insert, from 1, and its
// identifier made printable.
std::string FieldPlace(std::size_t nField, const std::string& strId);

#endif  // VELLINE_TOOLS_MESSAGES_JSON_INSERT_READER_H_
