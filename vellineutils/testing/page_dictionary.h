// Test helper: a dictionary held by the test, not read from a file, with
// the page fields of a 64x14 page (ROW64_1 to ROW64_14, FIDs 215 to 228) and
// of an 80x25 page (ROW80_1 to ROW80_25, FIDs 301 to 325), and two ordinary
// fields: BID (FID 22, PRICE) and HEADLINE (FID 40, ALPHANUMERIC).
#ifndef VELLINEUTILS_TESTING_PAGE_DICTIONARY_H_
#define VELLINEUTILS_TESTING_PAGE_DICTIONARY_H_

#include <memory>
#include <string>

#include "vellineutils/dictionary/appendix_a.h"

namespace velline_testing {

inline void AddField(CAppendixA& dictionary, const std::string& strName, std::int32_t nFid,
                     EAppendix_AType eType, std::int32_t nLength, std::int32_t nPageWidth = 0,
                     std::int32_t nPageRow = 0) {
  Appendix_AItem item;
  item.strName = strName;
  item.strDDEName = strName;
  item.nFid = nFid;
  item.eFieldType = eType;
  item.nFieldLength = nLength;
  item.nPageWidth = nPageWidth;
  item.nPageRow = nPageRow;
  dictionary.AddItem(item);
}

// Made without a market data directory: empty until the fields are added.
inline std::unique_ptr<CAppendixA> PageDictionary() {
  auto pDictionary = std::make_unique<CAppendixA>();
  for (int nRow = 1; nRow <= 14; ++nRow) {
    AddField(*pDictionary, "ROW64_" + std::to_string(nRow), 214 + nRow, eAlphanumeric, 64, 64,
             nRow);
  }
  for (int nRow = 1; nRow <= 25; ++nRow) {
    AddField(*pDictionary, "ROW80_" + std::to_string(nRow), 300 + nRow, eAlphanumeric, 80, 80,
             nRow);
  }
  AddField(*pDictionary, "BID", 22, ePrice, 17);
  AddField(*pDictionary, "HEADLINE", 40, eAlphanumeric, 80);
  return pDictionary;
}

}  // namespace velline_testing

#endif  // VELLINEUTILS_TESTING_PAGE_DICTIONARY_H_
