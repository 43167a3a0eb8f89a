// Internal: the records of field identifiers, found by FindFieldByKey (a
// name, else an FID in decimal) and remembered, since a feed uses few
// identifiers, each in many messages. Up to 4096 identifiers are
// remembered; the next one starts the memory afresh. A lookup of an
// identifier remembered allocates nothing.
//
// What is remembered is the dictionary's answer when the identifier was
// first asked: a field added to the dictionary later is seen only through
// an identifier not yet remembered, or once the memory starts afresh.
#ifndef VELLINEUTILS_CHECK_FIELD_LOOKUP_H_
#define VELLINEUTILS_CHECK_FIELD_LOOKUP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vellineutils/dictionary/appendix_a.h"

class CFieldLookup {
 public:
  // An identifier and what judging its field needs of the record, kept
  // beside it so that judging a valid value reads no record.
  struct SEntry {
    std::string strId;
    const Appendix_AItem* pItem = nullptr;  // null when not held
    std::size_t nHash = 0;
    std::uint64_t nShortKey = 0;             // the bytes of a short identifier
    std::int32_t nLength = 0;                // the record's field length
    EAppendix_AType eType = eUndefinedType;  // the record's type
    bool bPage = false;                      // IsPageField of the record's FID
    bool bUsed = false;
  };

  explicit CFieldLookup(const CAppendixA& dictionary) : m_dictionary(dictionary) {}

  // The entry of `strId`; valid until the next call.
  const SEntry& Find(const std::string& strId);

 private:
  static constexpr std::size_t c_nMostEntries = 4096;

  // Enters `strId`, looked up in the dictionary, and returns its entry.
  const SEntry& Remember(const std::string& strId, std::size_t nHash, std::uint64_t nShortKey);
  std::size_t SlotOf(const std::string& strId, std::size_t nHash, std::uint64_t nShortKey) const;
  void Grow();

  const CAppendixA& m_dictionary;
  std::vector<SEntry> m_vecSlots;  // open addressing, at most half used
  std::size_t m_nUsed = 0;
};

#endif  // VELLINEUTILS_CHECK_FIELD_LOOKUP_H_
