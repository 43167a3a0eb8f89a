// The dictionary's names in one place: the keyword of each field type, and
// the one rule by which a key names a field (a name, or else an FID written
// in decimal), so that every reader of keys and identifiers agrees.
//
// Threads: the functions only read; FindFieldByKey and FieldKeyFid read the
// dictionary as its lookups do.
#ifndef VELLINEUTILS_DICTIONARY_FIELD_NAMES_H_
#define VELLINEUTILS_DICTIONARY_FIELD_NAMES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/dictionary/appendix_a_item.h"
#include "vellineutils/export.h"

// The keyword of a type as the dictionary file writes it: "ALPHANUMERIC",
// "INTEGER", "PRICE", "DATE", "TIME", "TIME_SECONDS", "ENUMERATED";
// "UNDEFINED" for eUndefinedType and any value outside the enumeration.
// Static, zero-terminated.
VELLINEUTILS_API const char* TypeName(EAppendix_AType eType);

// The type whose name (TypeName) is exactly `svName`, case-sensitive and
// whole; eUndefinedType for any other text, as the dictionary file reads a
// type word ("Price" and "TIME " are no keywords).
VELLINEUTILS_API EAppendix_AType ParseTypeName(std::string_view svName);

// True when `svKey` is an FID written in decimal and nothing else: an
// optional '-', then digits only, within 32 bits ("022" is 22; "+22",
// " 22", "22x" and "" are none). The number goes to `nFid`, which is left
// as it was otherwise.
VELLINEUTILS_API bool ParseDecimalFid(std::string_view svKey, std::int32_t& nFid);

// The field that `strKey` names: the field of that name if the dictionary
// holds one, or else, when the key is an FID in decimal (ParseDecimalFid),
// the field of that FID. Null when neither is held. This is LookupFid's
// reading of a key, except that a key must be the number in full: "77x" is
// no FID.
VELLINEUTILS_API const Appendix_AItem* FindFieldByKey(const CAppendixA& dictionary,
                                                      const std::string& strKey);

// The FID that `strKey` names by the same rule, also when no field has it:
// the FID of the name if held, or else the key's decimal FID; 0 when the
// key is neither.
VELLINEUTILS_API std::int32_t FieldKeyFid(const CAppendixA& dictionary, const std::string& strKey);

#endif  // VELLINEUTILS_DICTIONARY_FIELD_NAMES_H_
