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
//    the page.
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

void CheckWarnings() {
  int nLowerCase = 0;
  int nIllegal = 0;
  for (const velline_fuzz::LoggedLine& line : velline_fuzz::LoggedLines()) {
    VELLINE_FUZZ_CHECK(line.eLevel == norv::ELogLevel::eWarning);
    if (line.strText.compare(0, 23, "Insert to page PAGE.FZ ") == 0) {
      ++nLowerCase;
    } else {
      VELLINE_FUZZ_CHECK(line.strText.compare(0, 29, "Insert to Quarn page PAGE.FZ ") == 0);
      ++nIllegal;
    }
  }
  VELLINE_FUZZ_CHECK(nLowerCase <= 1 && nIllegal <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  velline_fuzz::CaptureLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::string strInput = velline_fuzz::FuzzInput(pData, nSize).RestAsString();
  std::string strRow = strInput;
  const CSanitizeQuarnRow sanitize;
  const bool bChanged = sanitize(strRow, c_strPage);
  VELLINE_FUZZ_CHECK(strRow.size() == strInput.size());
  for (std::size_t i = 0; i < strRow.size(); ++i) {
    VELLINE_FUZZ_CHECK(strRow[i] == Sanitized(static_cast<unsigned char>(strInput[i])));
  }
  VELLINE_FUZZ_CHECK(bChanged == (strRow != strInput));
  const std::string strOnce = strRow;
  VELLINE_FUZZ_CHECK(!CSanitizeQuarnRow()(strRow, c_strPage));
  VELLINE_FUZZ_CHECK(strRow == strOnce);
  CheckWarnings();
  return 0;
}
