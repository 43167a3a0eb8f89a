/*
 * Translates field types to keywords and back through one table, and resolves a text key to a
 * field or its FID. Both key lookups ask the dictionary for the name first and fall back to
 * ParseDecimalFid, so a field named by digits hides the FID those digits spell.
 */
#include "vellineutils/dictionary/field_names.h"

#include <charconv>

namespace {

// In the order of EAppendix_AType, so that a type indexes its keyword.
const char* const c_aszTypeNames[] = {"ALPHANUMERIC", "INTEGER",      "PRICE",      "DATE",
                                      "TIME",         "TIME_SECONDS", "ENUMERATED", "UNDEFINED"};

}  // namespace

const char* TypeName(EAppendix_AType eType) {
  const int nType = static_cast<int>(eType);
  // Both bounds are tested before indexing, so -1 or 8 gives "UNDEFINED" instead of reading
  // outside the table.
  return nType >= 0 && nType < eUndefinedType ? c_aszTypeNames[nType]
                                              : c_aszTypeNames[eUndefinedType];
}

EAppendix_AType ParseTypeName(std::string_view svName) {
  for (int nType = 0; nType < eUndefinedType; ++nType) {
    if (svName == c_aszTypeNames[nType]) return static_cast<EAppendix_AType>(nType);
  }
  return eUndefinedType;
}

bool ParseDecimalFid(std::string_view svKey, std::int32_t& nFid) {
  if (svKey.empty()) return false;
  // from_chars takes an optional '-' and digits, never '+' or white space.
  const char* pEnd = svKey.data() + svKey.size();
  std::int32_t nValue = 0;
  const std::from_chars_result result = std::from_chars(svKey.data(), pEnd, nValue);
  // An overflow such as "2147483648" sets ec, while "77x" parses 77 but stops short of pEnd; both
  // return before nFid is written.
  if (result.ec != std::errc() || result.ptr != pEnd) return false;
  nFid = nValue;
  return true;
}

const Appendix_AItem* FindFieldByKey(const CAppendixA& dictionary, const std::string& strKey) {
  if (const Appendix_AItem* pItem = dictionary.GetItem(strKey)) return pItem;
  std::int32_t nFid = 0;
  return ParseDecimalFid(strKey, nFid) ? dictionary.GetItem(nFid) : nullptr;
}

std::int32_t FieldKeyFid(const CAppendixA& dictionary, const std::string& strKey) {
  if (const Appendix_AItem* pItem = dictionary.GetItem(strKey)) return pItem->nFid;
  std::int32_t nFid = 0;
  return ParseDecimalFid(strKey, nFid) ? nFid : 0;
}
