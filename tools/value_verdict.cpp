/*
 * Runs the library's validator on one value and folds its result, its log lines and any
 * std::exception into a single verdict.
 */
#include "value_verdict.h"

CValueVerdict JudgeValue(const CToolContext& context, const std::string& strValue,
                         EAppendix_AType eType) {
  CValueVerdict verdict;
  // Stands outside the try block so that the handler can still read the lines logged before an
  // exception.
  CLogCapture capture(context);
  try {
    verdict.m_bValid = IsValidValue(strValue, eType, verdict.m_nCode);
    verdict.m_vecReasons = capture.Lines();
    if (!verdict.m_bValid && verdict.m_vecReasons.empty()) {
      verdict.m_vecReasons.push_back(
          "(no explanation: the library's message throttle withheld it)");
    }
  } catch (const std::exception& error) {
    verdict.m_bValid = false;
    verdict.m_vecReasons = capture.Lines();
    verdict.m_vecReasons.push_back(std::string("(the validator raised an error: ") +
                                   error.what() + ")");
  }
  return verdict;
}
