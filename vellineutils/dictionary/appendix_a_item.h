// The field type and the record of one field of the field dictionary.
//
// Threads: records are only read once the dictionary holds them; any number
// of threads may read them at once.
#ifndef VELLINEUTILS_DICTIONARY_APPENDIX_A_ITEM_H_
#define VELLINEUTILS_DICTIONARY_APPENDIX_A_ITEM_H_

#include <cstdint>
#include <string>

// The type of a field. The values are fixed: validation dispatches on them.
// The underlying type is int, so that any number a client casts to it is a
// value of the type (validation accepts unknown ones).
enum EAppendix_AType : int {
  eAlphanumeric = 0,
  eInteger = 1,
  ePrice = 2,
  eDate = 3,
  eTime = 4,
  eTimeSeconds = 5,
  eEnumerated = 6,
  eUndefinedType = 7
};

// One field of the dictionary: a plain record, copied member by member.
struct Appendix_AItem {
  std::string strName;         // the key of the name index, exact bytes
  std::string strDDEName;      // as written between the double quotes
  std::int32_t nFid = 0;       // the key of the FID index; never 0 when read from the file
  std::string strRippleField;  // empty when the file says NULL
  EAppendix_AType eFieldType =
      eUndefinedType;             // the type word's type; eUndefinedType for a word not known
  std::int32_t nFieldLength = 0;  // the longest value, in bytes
  std::int32_t nPageRow = 0;      // for a page field ROWww_r: r; otherwise 0
  std::int32_t nPageWidth = 0;    // for a page field ROWww_r: ww; otherwise 0
};

#endif  // VELLINEUTILS_DICTIONARY_APPENDIX_A_ITEM_H_
