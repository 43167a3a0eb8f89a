// Loads the field dictionary from a market data directory and prints a few
// lookups: velline-dictionary-lookup DIR [NAME|FID]...
#include <cstdlib>
#include <iostream>
#include <string>

#include <vellineutils/vellineutils.h>

namespace {

void PrintField(const CAppendixA& dictionary, const std::string& strKey) {
  // A name, or else an FID written in decimal.
  const Appendix_AItem* pItem = FindFieldByKey(dictionary, strKey);
  if (!pItem) {
    std::cout << strKey << ": not in the dictionary\n";
    return;
  }
  std::cout << pItem->strName << ": FID " << pItem->nFid << ", \"" << pItem->strDDEName << "\", "
            << TypeName(pItem->eFieldType) << ", length " << pItem->nFieldLength;
  // The item holds only the name of its ripple field, so the FID in the brackets comes from a
  // second lookup, made with this item's own FID.
  if (!pItem->strRippleField.empty()) {
    std::cout << ", ripples to " << pItem->strRippleField << " ("
              << dictionary.LookupRippleFieldFID(pItem->nFid) << ")";
  }
  if (dictionary.IsPageField(pItem->nFid)) {
    std::cout << ", page width " << pItem->nPageWidth << " row " << pItem->nPageRow;
  }
  std::cout << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The directory is required and the keys are optional: with the directory alone the program
  // prints just the field count. A missing directory ends with status 2.
  if (argc < 2) {
    std::cerr << "usage: " << argv[0] << " MARKET_DATA_DIR [NAME|FID]...\n";
    return 2;
  }
  // Names the directory before the first Instance() call below, which hands out the dictionary
  // loaded from it.
  CMarketDataConfigurationFile::Setup(argv[1]);
  const CAppendixA* pDictionary = norv::NorvSingleton<CAppendixA>::Instance();
  std::size_t nFields = 0;
  for (auto it = pDictionary->begin(); it != pDictionary->end(); ++it) ++nFields;
  std::cout << nFields << " fields in " << pDictionary->GetPathName() << "\n";
  // Keys start at argv[2]. One that is not found prints its own line and the loop goes on, so the
  // exit status stays a success.
  for (int i = 2; i < argc; ++i) PrintField(*pDictionary, argv[i]);
  // Comes after the last use of pDictionary, which must not be used once the instance is gone.
  norv::NorvSingleton<CAppendixA>::DestroyInstance();
  return EXIT_SUCCESS;
}
