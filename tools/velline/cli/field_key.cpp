/*
 * Converts between type names and the enumeration, cuts and escapes text for output lines, and
 * orders names with numbers in them. The type functions walk the enumeration by its integer values
 * and take each name from TypeName, so they rely on its values being consecutive. The writers
 * share one length limit and one note that tells the full length.
 */
#include "cli/field_key.h"

#include <cctype>

#include "cli/tool_context.h"
#include "io/output.h"

namespace {

bool IsAsciiDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The run of digits that starts at `nAt`, without its leading zeros; `nAt`
// moves past the run.
std::string DigitRun(const std::string& strText, std::size_t& nAt) {
  while (nAt + 1 < strText.size() && strText[nAt] == '0' && IsAsciiDigit(strText[nAt + 1])) ++nAt;
  // The zeros are skipped only while another digit follows, so "007" gives "7" and "000" gives
  // "0", not an empty run.
  const std::size_t nStart = nAt;
  while (nAt < strText.size() && IsAsciiDigit(strText[nAt])) ++nAt;
  return strText.substr(nStart, nAt - nStart);
}

std::string UpperCase(std::string strText) {
  // toupper is undefined for negative values other than EOF, hence the cast for bytes above 0x7F.
  for (char& ch : strText) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return strText;
}

}  // namespace

std::string TypeKeywordList(const char* szLastJoin) {
  std::string strList;
  for (int nType = eAlphanumeric; nType < eUndefinedType; ++nType) {
    strList += nType == eAlphanumeric ? "" : nType + 1 == eUndefinedType ? szLastJoin : ", ";
    strList += TypeName(static_cast<EAppendix_AType>(nType));
  }
  return strList;
}

EAppendix_AType ParseTypeArgument(const std::string& strName) {
  const std::string strUpper = UpperCase(strName);
  std::string strKnown;
  // Unlike TypeKeywordList, this loop includes eUndefinedType, so its name is accepted and listed
  // too.
  for (int nType = eAlphanumeric; nType <= eUndefinedType; ++nType) {
    const char* szName = TypeName(static_cast<EAppendix_AType>(nType));
    if (strUpper == szName) return static_cast<EAppendix_AType>(nType);
    strKnown += nType ? ", " : "";
    strKnown += szName;
  }
  throw CToolError("unknown type name '" + Printable(strName) + "': use one of " + strKnown);
}

namespace {

std::string CutNote(std::size_t nLength) { return "... (" + std::to_string(nLength) + " bytes)"; }

}  // namespace

void WritePrintableCut(COutput& output, std::string_view bytes) {
  if (bytes.size() <= c_nLongestShown) {
    WritePrintable(output, bytes);
    return;
  }
  // The limit counts bytes before escaping: 1024 zero bytes are written as 4096 characters.
  WritePrintable(output, bytes.substr(0, c_nLongestShown));
  output << CutNote(bytes.size());
}

std::string PrintableTextCut(const std::string& strText) {
  if (strText.size() <= c_nLongestShown) return strText;
  return strText.substr(0, PrintablePrefixLength(strText, c_nLongestShown)) +
         CutNote(strText.size());
}

void WritePrintable(COutput& output, std::string_view bytes) {
  if (IsPrintableAsIs(bytes)) {
    output.Write(bytes);
  } else {
    output << Printable(bytes);
  }
}

bool NaturalLess(const std::string& strA, const std::string& strB) {
  std::size_t nA = 0;
  std::size_t nB = 0;
  while (nA < strA.size() && nB < strB.size()) {
    if (IsAsciiDigit(strA[nA]) && IsAsciiDigit(strB[nB])) {
      const std::string strNumberA = DigitRun(strA, nA);
      const std::string strNumberB = DigitRun(strB, nB);
      // Without leading zeros the longer run is the larger number, and runs of equal length
      // compare as text. Nothing is converted to an integer, so no run can overflow.
      if (strNumberA.size() != strNumberB.size()) return strNumberA.size() < strNumberB.size();
      if (strNumberA != strNumberB) return strNumberA < strNumberB;
      continue;
    }
    const unsigned char chA = static_cast<unsigned char>(strA[nA++]);
    const unsigned char chB = static_cast<unsigned char>(strB[nB++]);
    if (chA != chB) return chA < chB;
  }
  // When just one name has ended, it is the lesser: "ROW64" comes before "ROW64_".
  if ((nA < strA.size()) != (nB < strB.size())) return nB < strB.size();
  return strA < strB;
}

std::string Counted(std::size_t nCount, const std::string& strNoun) {
  return std::to_string(nCount) + " " + strNoun + (nCount == 1 ? "" : "s");
}
