// Fuzz target: CSanitizeQuarnRow on arbitrary rows. The input is the row;
// the page name is fixed.
//
// Properties:
//  - the result has the row's length and only legal bytes (0x20 to 0x60 and
//    '~'): a lower-case letter becomes its upper-case letter, any other
//    illegal byte '?', and a legal byte stays;
//  - the result flag says whether anything changed;
//  - a second pass changes nothing and returns false;
//  - each of the two warnings is logged at most once per process, naming
//    the page, when the first row that needs it is sanitized; a row that
//    brings both logs them in the order of their first bytes.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "vellineutils/page/sanitize_quarn_row.h"

namespace {

const std::string c_strPage = "PAGE.FZ";

bool IsLegal(unsigned char ch) { return (ch >= 0x20 && ch <= 0x60) || ch == '~'; }

char Sanitized(unsigned char ch) {
  if (IsLegal(ch)) return static_cast<char>(ch);
  if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 0x20);
  return '?';
}

bool IsLowerCaseWarning(const velline_fuzz::LoggedLine& line) {
  return line.strText.compare(0, 23, "Insert to page PAGE.FZ ") == 0;
}

// The kinds of change that `strRow` needs, in the order of their first bytes:
// 'l' for a lower-case letter, 'i' for another illegal byte.
std::string KindsInOrder(const std::string& strRow) {
  std::string strKinds;
  for (unsigned char ch : strRow) {
    if (IsLegal(ch)) continue;
    const char chKind = ch >= 'a' && ch <= 'z' ? 'l' : 'i';
    if (strKinds.find(chKind) == std::string::npos) strKinds += chKind;
  }
  return strKinds;
}

// The warnings of this process so far, and those that `strRow` brought.
void CheckWarnings(std::size_t nBefore, const std::string& strRow) {
  int nLowerCase = 0;
  int nIllegal = 0;
  for (const velline_fuzz::LoggedLine& line : velline_fuzz::LoggedLines()) {
    VELLINE_FUZZ_CHECK(line.eLevel == norv::ELogLevel::eWarning);
    if (IsLowerCaseWarning(line)) {
      ++nLowerCase;
    } else {
      VELLINE_FUZZ_CHECK(line.strText.compare(0, 29, "Insert to Quarn page PAGE.FZ ") == 0);
      ++nIllegal;
    }
  }
  VELLINE_FUZZ_CHECK(nLowerCase <= 1 && nIllegal <= 1);
  std::string strBrought;
  for (const velline_fuzz::LoggedLine& line : velline_fuzz::LinesSince(nBefore)) {
    strBrought += IsLowerCaseWarning(line) ? 'l' : 'i';
  }
  // The row brings each kind it needs whose warning had not come before.
  std::string strExpected;
  for (char chKind : KindsInOrder(strRow)) {
    const bool bCameBefore = (chKind == 'l' ? nLowerCase : nIllegal) == 1 &&
                             strBrought.find(chKind) == std::string::npos;
    if (!bCameBefore) strExpected += chKind;
  }
  VELLINE_FUZZ_CHECK(strBrought == strExpected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velline_fuzz::CaptureLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string strInput = velline_fuzz::FuzzInput(pData, nSize).RestAsString();
  std::string strRow = strInput;
  const std::size_t nBefore = velline_fuzz::LoggedLines().size();
  const CSanitizeQuarnRow sanitize;
  const bool bChanged = sanitize(strRow, c_strPage);
  VELLINE_FUZZ_CHECK(strRow.size() == strInput.size());
  for (std::size_t i = 0; i < strRow.size(); ++i) {
    VELLINE_FUZZ_CHECK(strRow[i] == Sanitized(static_cast<unsigned char>(strInput[i])));
  }
  VELLINE_FUZZ_CHECK(bChanged == (strRow != strInput));
  const std::string strOnce = strRow;
  const std::size_t nAfter = velline_fuzz::LoggedLines().size();
  VELLINE_FUZZ_CHECK(!CSanitizeQuarnRow()(strRow, c_strPage));
  VELLINE_FUZZ_CHECK(strRow == strOnce);
  VELLINE_FUZZ_CHECK(velline_fuzz::LoggedLines().size() == nAfter);
  CheckWarnings(nBefore, strInput);
  return 0;
}
