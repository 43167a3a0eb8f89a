// Fuzz target: the field dictionary read through ParseFile(stream) from
// arbitrary text.
//
// Properties:
//  - only the conversion errors of a bad FID or length (std::invalid_argument,
//    std::out_of_range) leave a reading; the reading stops at the first line
//    that raises one, keeping the records of the lines before it;
//  - each line read alone gives at most one record, with a non-zero FID;
//  - read together, the records are reachable exactly as AddItem's rule says:
//    the first record of a name owns the name, the first record of an FID
//    owns the FID, and every lookup answers from that record;
//  - a key that is not held gets the fixed answers, and with bNameOnly false
//    the numeric reading of the name.
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vellineutils/dictionary/appendix_a.h"

namespace {

using velline_fuzz::FuzzInput;

enum class ERead { eOk, eInvalidArgument, eOutOfRange };

ERead ReadInto(CAppendixA& dictionary, const std::string& strText) {
  std::istringstream stream(strText);
  try {
    VELLINE_FUZZ_CHECK(dictionary.ParseFile(stream));
  } catch (const std::invalid_argument&) {
    return ERead::eInvalidArgument;
  } catch (const std::out_of_range&) {
    return ERead::eOutOfRange;
  }
  return ERead::eOk;
}

bool SameRecord(const Appendix_AItem& a, const Appendix_AItem& b) {
  return a.strName == b.strName && a.strDDEName == b.strDDEName && a.nFid == b.nFid &&
         a.strRippleField == b.strRippleField && a.eFieldType == b.eFieldType &&
         a.nFieldLength == b.nFieldLength && a.nPageRow == b.nPageRow &&
         a.nPageWidth == b.nPageWidth;
}

bool IsDecimal(char ch) { return ch >= '0' && ch <= '9'; }

// ROW, two digits, '_', one or two digits.
bool HasPageFieldName(const std::string& strName) {
  return (strName.size() == 7 || strName.size() == 8) && strName.compare(0, 3, "ROW") == 0 &&
         IsDecimal(strName[3]) && IsDecimal(strName[4]) && strName[5] == '_' &&
         IsDecimal(strName[6]) && IsDecimal(strName.back());
}

void CheckRecordShape(const Appendix_AItem& item) {
  VELLINE_FUZZ_CHECK(item.nFid != 0);
  VELLINE_FUZZ_CHECK(item.eFieldType >= eAlphanumeric && item.eFieldType <= eUndefinedType);
  VELLINE_FUZZ_CHECK(item.strName.find('"') == std::string::npos);
  VELLINE_FUZZ_CHECK(item.strDDEName.find('"') == std::string::npos);
  VELLINE_FUZZ_CHECK(item.strName.empty() ||
                     (item.strName.front() != ' ' && item.strName.back() != ' '));
  VELLINE_FUZZ_CHECK(item.strRippleField != "NULL");
  const bool bPage = item.eFieldType == eAlphanumeric && HasPageFieldName(item.strName);
  if (!bPage) {
    VELLINE_FUZZ_CHECK(item.nPageWidth == 0 && item.nPageRow == 0);
    return;
  }
  VELLINE_FUZZ_CHECK(item.nPageWidth == std::stoi(item.strName.substr(3, 2)));
  VELLINE_FUZZ_CHECK(item.nPageRow == std::stoi(item.strName.substr(6)));
}

// What one line gives when read alone: at most one record.
struct LineResult {
  ERead eRead;
  bool bHasRecord;
  Appendix_AItem item;
};

LineResult ReadLineAlone(const std::string& strLine) {
  CAppendixA dictionary;
  LineResult result{ReadInto(dictionary, strLine), false, Appendix_AItem()};
  std::size_t nRecords = 0;
  for (const auto& entry : dictionary) {
    VELLINE_FUZZ_CHECK(entry.first == entry.second->nFid);
    result.item = *entry.second;
    ++nRecords;
  }
  VELLINE_FUZZ_CHECK(nRecords <= 1);
  VELLINE_FUZZ_CHECK(result.eRead == ERead::eOk || nRecords == 0);
  result.bHasRecord = nRecords == 1;
  if (result.bHasRecord) {
    CheckRecordShape(result.item);
    VELLINE_FUZZ_CHECK(dictionary.GetItem(result.item.strName) ==
                       dictionary.GetItem(result.item.nFid));
  }
  return result;
}

// The indexes that AddItem's first-wins rule gives.
struct Model {
  std::map<std::string, Appendix_AItem> mapNames;
  std::map<std::int32_t, Appendix_AItem> mapFids;

  void Add(const Appendix_AItem& item) {
    mapNames.emplace(item.strName, item);
    mapFids.emplace(item.nFid, item);
  }
};

void CheckNameLookups(const CAppendixA& dictionary, const std::string& strName,
                      const Appendix_AItem& item) {
  const Appendix_AItem* pItem = dictionary.GetItem(strName);
  VELLINE_FUZZ_CHECK(pItem != nullptr && SameRecord(*pItem, item));
  VELLINE_FUZZ_CHECK(dictionary.GetItem(strName.c_str()) == pItem ||
                     strName.find('\0') != std::string::npos);
  VELLINE_FUZZ_CHECK(dictionary.FieldExists(strName));
  VELLINE_FUZZ_CHECK(dictionary.LookupFid(strName, true) == item.nFid);
  VELLINE_FUZZ_CHECK(dictionary.LookupFidStr(strName, true) == std::to_string(item.nFid));
  VELLINE_FUZZ_CHECK(dictionary.LookupType(strName) == item.eFieldType);
  VELLINE_FUZZ_CHECK(dictionary.LookupLength(strName) == item.nFieldLength);
  VELLINE_FUZZ_CHECK(dictionary.LookupDDEName(strName) == item.strDDEName);
  VELLINE_FUZZ_CHECK(dictionary.LookupRippleFieldName(strName) == item.strRippleField);
  VELLINE_FUZZ_CHECK(dictionary.LookupRippleFieldFID(strName) ==
                     dictionary.LookupFid(item.strRippleField, false));
  std::int32_t nWidth = -1;
  std::int32_t nRow = -1;
  VELLINE_FUZZ_CHECK(dictionary.GetPageFieldData(strName, nWidth, nRow));
  VELLINE_FUZZ_CHECK(nWidth == item.nPageWidth && nRow == item.nPageRow);
  VELLINE_FUZZ_CHECK(dictionary.IsPageField(strName) == (nWidth != 0 && nRow != 0));
}

void CheckFidLookups(const CAppendixA& dictionary, std::int32_t nFid, const Appendix_AItem& item) {
  const Appendix_AItem* pItem = dictionary.GetItem(nFid);
  VELLINE_FUZZ_CHECK(pItem != nullptr && SameRecord(*pItem, item));
  VELLINE_FUZZ_CHECK(dictionary.LookupName(nFid) == item.strName);
  VELLINE_FUZZ_CHECK(dictionary.LookupType(nFid) == item.eFieldType);
  VELLINE_FUZZ_CHECK(dictionary.LookupLength(nFid) == item.nFieldLength);
  VELLINE_FUZZ_CHECK(dictionary.LookupDDEName(nFid) == item.strDDEName);
  VELLINE_FUZZ_CHECK(dictionary.IsPageField(nFid) == (item.nPageWidth != 0 && item.nPageRow != 0));
}

void CheckAgainstModel(const CAppendixA& dictionary, const Model& model) {
  for (const auto& entry : model.mapNames) CheckNameLookups(dictionary, entry.first, entry.second);
  for (const auto& entry : model.mapFids) CheckFidLookups(dictionary, entry.first, entry.second);
  std::size_t nEntries = 0;
  for (const auto& entry : dictionary) {
    VELLINE_FUZZ_CHECK(model.mapFids.count(entry.first) == 1);
    VELLINE_FUZZ_CHECK(entry.second == dictionary.GetItem(entry.first));
    ++nEntries;
  }
  VELLINE_FUZZ_CHECK(nEntries == model.mapFids.size());
}

// The number a name that is not held stands for: digits, or '-' and
// digits, from its first character on; otherwise 0. Unset (false) when the
// digits may not fit in 32 bits, where the reading is not fixed.
bool NumericReading(const std::string& strName, std::int32_t& nValue) {
  const bool bNegative = !strName.empty() && strName[0] == '-';
  std::size_t i = bNegative ? 1 : 0;
  std::int64_t nNumber = 0;
  for (; i < strName.size() && IsDecimal(strName[i]); ++i) {
    if (i >= 10) return false;
    nNumber = nNumber * 10 + (strName[i] - '0');
  }
  nValue = static_cast<std::int32_t>(bNegative ? -nNumber : nNumber);
  return true;
}

// Lookups of keys that need not be held must answer, not fail.
void ProbeUnheldKeys(const CAppendixA& dictionary, const std::string& strKey, std::int32_t nFid) {
  if (!dictionary.FieldExists(strKey)) {
    VELLINE_FUZZ_CHECK(dictionary.GetItem(strKey) == nullptr);
    VELLINE_FUZZ_CHECK(dictionary.LookupFid(strKey, true) == 0);
    VELLINE_FUZZ_CHECK(dictionary.LookupFidStr(strKey, true).empty());
    VELLINE_FUZZ_CHECK(dictionary.LookupType(strKey) == eUndefinedType);
    const std::int32_t nRead = dictionary.LookupFid(strKey, false);
    std::int32_t nExpected = 0;
    if (NumericReading(strKey, nExpected)) VELLINE_FUZZ_CHECK(nRead == nExpected);
    VELLINE_FUZZ_CHECK(dictionary.LookupFidStr(strKey, false) ==
                       (nRead == 0 ? std::string() : std::to_string(nRead)));
  }
  if (!dictionary.FieldExists(nFid)) {
    VELLINE_FUZZ_CHECK(dictionary.LookupName(nFid) == std::to_string(nFid));
    VELLINE_FUZZ_CHECK(dictionary.LookupRippleFieldFID(nFid) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No market data directory: every dictionary starts empty and reads only
  // the streams given to it.
  norv::SetLogSink([](norv::ELogLevel, const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string strText = FuzzInput(pData, nSize).RestAsString();
  Model model;
  ERead eExpected = ERead::eOk;
  std::istringstream lines(strText);
  std::string strLine;
  while (eExpected == ERead::eOk && std::getline(lines, strLine)) {
    if (strLine.empty()) continue;
    const LineResult line = ReadLineAlone(strLine);
    eExpected = line.eRead;
    if (line.bHasRecord) model.Add(line.item);
  }
  CAppendixA dictionary;
  VELLINE_FUZZ_CHECK(ReadInto(dictionary, strText) == eExpected);
  CheckAgainstModel(dictionary, model);
  // A dictionary read once refuses every further reading.
  std::istringstream again(strText);
  VELLINE_FUZZ_CHECK(!dictionary.ParseFile(again));
  ProbeUnheldKeys(dictionary, strText.substr(0, 16),
                  nSize >= 4 ? static_cast<std::int32_t>(pData[0] | pData[1] << 8 | pData[2] << 16 |
                                                         static_cast<std::uint32_t>(pData[3]) << 24)
                             : 0);
  return 0;
}
