/*
 * Parses one JSON value into an insert's header and fields, turning what is wrong with it into a
 * message. ReadInsertJson clears the insert, parses the text, refuses a broken message unless
 * allowed, then reads the header and hands the array to ReadFields, which goes down through
 * ReadField and ReadPieces to BytesOf. The helpers throw CBadJson, and ReadFields puts the field's
 * place in front before the text is returned. Bytes given as hex take precedence over text at each
 * level.
 */
#include "messages/json_insert_reader.h"

#include <nlohmann/json.hpp>

#include "cli/field_key.h"
#include "io/hex_text.h"

namespace {

typedef nlohmann::json Json;

// Thrown with what is wrong; the caller puts the field's name in front.
struct CBadJson {
  std::string m_strWhat;
};

// An absent key and a null one look the same to callers, so "error": null counts as no error. The
// pointer leads into the parsed object and lives no longer than it.
const Json* Member(const Json& object, const char* szKey) {
  const auto it = object.find(szKey);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string BytesOfHex(const std::string& strHex, const std::string& strWhat) {
  std::string strBytes;
  for (std::size_t k = 0; k + 1 < strHex.size(); k += 2) {
    const int nHigh = HexDigitValue(strHex[k]);
    const int nLow = HexDigitValue(strHex[k + 1]);
    if (nHigh < 0 || nLow < 0) break;
    strBytes += static_cast<char>(nHigh * 16 + nLow);
  }
  // Catches both an odd digit and a bad one: "41B" gives one byte, and 2 is not 3; "4G" stops the
  // loop at none, and 0 is not 2. An empty string passes as no bytes.
  if (strBytes.size() * 2 != strHex.size()) {
    throw CBadJson{"the hex of " + strWhat + " is not pairs of hexadecimal digits"};
  }
  return strBytes;
}

// The bytes of the member `szHex` of `object`; false when it has none.
bool HexMember(const Json& object, const char* szHex, const std::string& strWhat,
               std::string& strBytes) {
  const Json* pHex = Member(object, szHex);
  if (!pHex) return false;
  if (!pHex->is_string()) throw CBadJson{"the hex of " + strWhat + " is not a string"};
  // Hex that is present but malformed throws here, so the caller does not fall back to the text.
  strBytes = BytesOfHex(pHex->get<std::string>(), strWhat);
  return true;
}

// The bytes of a value or a piece: its "hex" when present, else its "text".
std::string BytesOf(const Json& object, const std::string& strWhat) {
  if (!object.is_object()) throw CBadJson{strWhat + " is not an object"};
  std::string strBytes;
  if (HexMember(object, "hex", strWhat, strBytes)) return strBytes;
  const Json* pText = Member(object, "text");
  if (!pText) throw CBadJson{strWhat + " has neither hex nor text"};
  if (!pText->is_string()) throw CBadJson{"the text of " + strWhat + " is not a string"};
  return pText->get<std::string>();
}

void ReadPieces(const Json& pieces, CDecodedField& field) {
  if (!pieces.is_array()) throw CBadJson{"pieces is not an array"};
  if (pieces.empty()) {
    throw CBadJson{
        "pieces holds no piece (an empty partial update is "
        "\"empty_partial_update\": true)"};
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const std::string strWhat = "piece " + std::to_string(k + 1);
    const Json* pPosition = pieces[k].is_object() ? Member(pieces[k], "position") : nullptr;
    // The parser stores -1 as signed and 1.0 as floating point, so both are refused. The upper
    // bound keeps the cast below exact: 4294967296 would become 0.
    if (!pPosition || !pPosition->is_number_unsigned() ||
        pPosition->get<unsigned long long>() > 0xFFFFFFFFull) {
      throw CBadJson{strWhat + " has no position that is a whole number from 0"};
    }
    field.m_vecPieces.push_back({static_cast<std::uint32_t>(pPosition->get<unsigned long long>()),
                                 BytesOf(pieces[k], strWhat)});
  }
}

void ReadField(const Json& object, CDecodedField& field) {
  const Json* pValue = Member(object, "value");
  const Json* pPieces = Member(object, "pieces");
  const Json* pEmpty = Member(object, "empty_partial_update");
  if (pEmpty && !pEmpty->is_boolean()) throw CBadJson{"empty_partial_update is not true"};
  // An explicit false counts as absent, so it may stand beside a value or pieces without making
  // two kinds.
  if (pEmpty && !pEmpty->get<bool>()) pEmpty = nullptr;
  const int nKinds = (pValue != nullptr) + (pPieces != nullptr) + (pEmpty != nullptr);
  if (nKinds == 0) throw CBadJson{"no value, pieces or empty_partial_update"};
  if (nKinds > 1) throw CBadJson{"more than one of value, pieces and empty_partial_update"};
  if (pValue) {
    field.m_eKind = CDecodedField::eValue;
    field.m_strValue = BytesOf(*pValue, "the value");
  } else if (pPieces) {
    field.m_eKind = CDecodedField::ePartialUpdate;
    ReadPieces(*pPieces, field);
  } else {
    field.m_eKind = CDecodedField::eEmptyPartialUpdate;
  }
}

void ReadFields(const Json& fields, CInsertJson& insert) {
  if (!fields.is_array()) throw CBadJson{"fields is not an array"};
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const Json& object = fields[k];
    // The field joins the insert before it is read, so after an error the insert still holds the
    // part read so far.
    CDecodedField& field = insert.m_vecFields.emplace_back();
    try {
      if (!object.is_object() || !HexMember(object, "id_hex", "the id", field.m_strId)) {
        const Json* pId = object.is_object() ? Member(object, "id") : nullptr;
        if (!pId || !pId->is_string()) throw CBadJson{"no id that is a string"};
        field.m_strId = pId->get<std::string>();
      }
    } catch (const CBadJson& bad) {
      throw CBadJson{FieldPlace(k + 1, "") + ": " + bad.m_strWhat};
    }
    // A separate step from the id, because only now can an error name it: "field 2 (BID): ..."
    // rather than "field 2: ...".
    try {
      ReadField(object, field);
    } catch (const CBadJson& bad) {
      throw CBadJson{FieldPlace(k + 1, field.m_strId) + ": " + bad.m_strWhat};
    }
  }
}

// Refuses a message that decode did not read whole.
void RequireWhole(const Json& object) {
  const Json* pComplete = Member(object, "complete");
  // Only an explicit false refuses; a message that leaves "complete" out is accepted.
  if (pComplete && pComplete->is_boolean() && !pComplete->get<bool>()) {
    throw CBadJson{
        "the message is not complete (\"complete\": false): its FS never came; "
        "encode it with --allow-incomplete"};
  }
  // Member() gives no null member: a present one is an error.
  if (Member(object, "error")) {
    throw CBadJson{
        "the message did not decode (\"error\" is not null): its fields are those "
        "read before the error; encode it with --allow-incomplete"};
  }
}

}  // namespace

std::string FieldPlace(std::size_t nField, const std::string& strId) {
  std::string strPlace = "field " + std::to_string(nField);
  if (!strId.empty()) strPlace += " (" + Printable(strId) + ")";
  return strPlace;
}

// The insert can be reused from call to call, but its contents count only when the result is
// empty.
std::string ReadInsertJson(std::string_view line, CInsertJson& insert, bool bAllowIncomplete) {
  insert.m_strHeader.clear();
  insert.m_vecFields.clear();
  Json object;
  try {
    object = Json::parse(line);
  } catch (const Json::parse_error& error) {
    return "not JSON (at byte " + std::to_string(error.byte) + ")";
  }
  try {
    if (!object.is_object()) throw CBadJson{"not a JSON object"};
    if (!bAllowIncomplete) RequireWhole(object);
    if (!HexMember(object, "header_hex", "the header", insert.m_strHeader)) {
      const Json* pHeader = Member(object, "header");
      if (!pHeader || !pHeader->is_string()) throw CBadJson{"no header that is a string"};
      insert.m_strHeader = pHeader->get<std::string>();
    }
    const Json* pFields = Member(object, "fields");
    if (!pFields) throw CBadJson{"no fields"};
    ReadFields(*pFields, insert);
  } catch (const CBadJson& bad) {
    return bad.m_strWhat;
  }
  return std::string();
}
