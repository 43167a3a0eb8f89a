/*
 * Translates between what a user types or reads and the library's records, types and raw bytes,
 * and orders names for display. FindField tries a key as a name and then as a number. The text
 * helpers leave the escaping to Printable: they split text around backslashes, cut it to the shown
 * limit, or skip the escaping when no byte needs it.
 */
#include "cli/field_key.h"

#include <algorithm>

#include <cctype>
#include <charconv>

#include "io/output.h"
#include "cli/tool_context.h"

namespace {

// In the order of EAppendix_AType, so that the value indexes its keyword.
const char* const c_aszTypeNames[] = {"ALPHANUMERIC", "INTEGER",      "PRICE",      "DATE",
                                      "TIME",         "TIME_SECONDS", "ENUMERATED", "UNDEFINED"};
// Taken from the table, so both type lookups stay within it when a keyword is added.
constexpr int c_nTypeCount = sizeof c_aszTypeNames / sizeof c_aszTypeNames[0];

bool IsAsciiDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The run of digits that starts at `nAt`, without its leading zeros; `nAt`
// moves past the run.
std::string DigitRun(const std::string& strText, std::size_t& nAt) {
  while (nAt + 1 < strText.size() && strText[nAt] == '0' && IsAsciiDigit(strText[nAt + 1])) ++nAt;
  // The loop above keeps the last digit of a run, so "007" gives "7" and "000" gives "0", not an
  // empty string.
  const std::size_t nStart = nAt;
  while (nAt < strText.size() && IsAsciiDigit(strText[nAt])) ++nAt;
  return strText.substr(nStart, nAt - nStart);
}

std::string UpperCase(std::string strText) {
  // toupper is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& ch : strText) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return strText;
}

}  // namespace

bool ParseDecimalFid(const std::string& strKey, std::int32_t& nFid) {
  if (strKey.empty() || strKey[0] == '+') return false;
  const char* pEnd = strKey.data() + strKey.size();
  const std::from_chars_result result = std::from_chars(strKey.data(), pEnd, nFid);
  // "12A" stops at A and "2147483648" is out of range, so both fail. `nFid` may have been written
  // even so ("12A" leaves 12) and counts only on true.
  return result.ec == std::errc() && result.ptr == pEnd;
}

const Appendix_AItem* FindField(const CAppendixA& dictionary, const std::string& strKey) {
  // The name goes first, so a field whose name is all digits hides the FID with that number.
  if (const Appendix_AItem* pItem = dictionary.GetItem(strKey)) return pItem;
  std::int32_t nFid = 0;
  return ParseDecimalFid(strKey, nFid) ? dictionary.GetItem(nFid) : nullptr;
}

const char* TypeName(EAppendix_AType eType) {
  const int nType = static_cast<int>(eType);
  return nType >= 0 && nType < c_nTypeCount ? c_aszTypeNames[nType] : "UNDEFINED";
}

EAppendix_AType ParseTypeName(const std::string& strName) {
  const std::string strUpper = UpperCase(strName);
  std::string strKnown;
  for (int nType = 0; nType < c_nTypeCount; ++nType) {
    if (strUpper == c_aszTypeNames[nType]) return static_cast<EAppendix_AType>(nType);
    // The list is complete only once no keyword has matched, which is when the error needs it.
    strKnown += nType ? ", " : "";
    strKnown += c_aszTypeNames[nType];
  }
  throw CToolError("unknown type name '" + Printable(strName) + "': use one of " + strKnown);
}

std::string Printable(const std::string& strBytes) {
  return CInsertChecker::PrintableText(strBytes);
}

std::string PrintableText(const std::string& strText) {
  std::string strOut;
  strOut.reserve(strText.size());
  for (std::size_t nFrom = 0; nFrom < strText.size();) {
    // Without a further backslash find returns npos, which min turns into the end of the text. The
    // text a\x01 becomes "a", a backslash kept as it is, then "x01".
    const std::size_t nBackslash = std::min(strText.find('\\', nFrom), strText.size());
    strOut += Printable(strText.substr(nFrom, nBackslash - nFrom));
    if (nBackslash < strText.size()) strOut += '\\';
    nFrom = nBackslash + 1;
  }
  return strOut;
}

namespace {

std::string CutNote(std::size_t nLength) {
  // Gives the full length, not the number of bytes left out.
  return "... (" + std::to_string(nLength) + " bytes)";
}

}  // namespace

void WritePrintableCut(COutput& output, std::string_view bytes) {
  if (bytes.size() <= c_nLongestShown) {
    WritePrintable(output, bytes);
    return;
  }
  // The limit counts bytes before escaping, so 1024 bytes can print as up to 4096 characters when
  // each becomes \xNN.
  WritePrintable(output, bytes.substr(0, c_nLongestShown));
  output << CutNote(bytes.size());
}

std::string PrintableTextCut(const std::string& strText) {
  if (strText.size() <= c_nLongestShown) return PrintableText(strText);
  return PrintableText(strText.substr(0, c_nLongestShown)) + CutNote(strText.size());
}

void WritePrintable(COutput& output, std::string_view bytes) {
  for (const char ch : bytes) {
    const unsigned char uch = static_cast<unsigned char>(ch);
    // This test must cover every byte that Printable escapes, or such a byte would go out raw.
    // Nothing is written before the loop ends, so handing over the whole text repeats nothing.
    if (uch == '\\' || uch < 0x20 || uch > 0x7E) {
      output << Printable(std::string(bytes));
      return;
    }
  }
  output.Write(bytes);
}

bool NaturalLess(const std::string& strA, const std::string& strB) {
  std::size_t nA = 0;
  std::size_t nB = 0;
  while (nA < strA.size() && nB < strB.size()) {
    if (IsAsciiDigit(strA[nA]) && IsAsciiDigit(strB[nB])) {
      const std::string strNumberA = DigitRun(strA, nA);
      const std::string strNumberB = DigitRun(strB, nB);
      // With leading zeros gone, the longer run is the larger number, as with 9 and 10; runs of
      // equal length compare as text. No conversion takes place, so long runs cannot overflow.
      if (strNumberA.size() != strNumberB.size()) return strNumberA.size() < strNumberB.size();
      if (strNumberA != strNumberB) return strNumberA < strNumberB;
      continue;
    }
    // Compared as unsigned, so that bytes above 0x7F sort after ASCII.
    const unsigned char chA = static_cast<unsigned char>(strA[nA++]);
    const unsigned char chB = static_cast<unsigned char>(strB[nB++]);
    if (chA != chB) return chA < chB;
  }
  // The name that ends first comes first: "ROW" before "ROW1".
  if ((nA < strA.size()) != (nB < strB.size())) return nB < strB.size();
  // Reached when only leading zeros can differ: "A01" comes before "A1", and equal names give
  // false, as a strict order requires.
  return strA < strB;
}

std::string Counted(std::size_t nCount, const std::string& strNoun) {
  return std::to_string(nCount) + " " + strNoun + (nCount == 1 ? "" : "s");
}
