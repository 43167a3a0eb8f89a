/*
 * Judges field values and turns what is wrong into findings. JudgeValue runs the type validator
 * and keeps its log lines as the explanation. JudgeFieldValue reports a failed type check, a value
 * running past the field's length and bytes the page sanitizer would change; JudgeFieldPiece hands
 * it a piece with its column. ExplainEveryRejection must run before the judging for the second
 * attempt in JudgeValue to find the throttle's period over.
 */
#include "messages/value_verdict.h"

#include <cstdint>
#include <exception>

#include "cli/field_key.h"

namespace {

// One call of IsValidValue, its lines into `lines`.
void Validate(std::string_view value, EAppendix_AType eType, CValueVerdict& verdict,
              CLogCapture& lines) {
  // Zeroed on each call, so a second run does not start with the code of the first.
  verdict.m_nCode = 0;
  try {
    verdict.m_bValid = IsValidValue(std::string(value), eType, verdict.m_nCode);
  } catch (const std::exception& error) {
    verdict.m_bValid = false;
    lines.Lines().push_back(std::string("(the validator raised an error: ") + error.what() + ")");
  }
}

}  // namespace

void ExplainEveryRejection() {
  // The throttle reads the clock only while it holds lines back; each
  // reading is a period and a second after the last.
  std::int64_t nNow = 0;
  // The lambda advances its own copy of nNow, so successive readings are 61, 122, 183.
  norv::SetCalendarClock([nNow]() mutable { return nNow += 61; });
}

CValueVerdict JudgeValue(const CToolContext& context, std::string_view value,
                         EAppendix_AType eType) {
  CValueVerdict verdict;
  CLogCapture lines(context);
  Validate(value, eType, verdict, lines);
  if (lines.Warned()) {
    // The throttle refused a line and is now holding back; with the clock
    // past its period the same judgement is heard in full.
    lines.Reset();
    Validate(value, eType, verdict, lines);
  }
  verdict.m_vecExplanation = std::move(lines.Lines());
  return verdict;
}

namespace {

// What the sanitizer changed, in words: "lower-case letters become upper
// case", "bytes outside the page character set become '?'", or both.
std::string SanitizerChanges(const std::string& strBefore, const std::string& strAfter) {
  bool bUpperCased = false;
  bool bReplaced = false;
  // Compares equal positions, which relies on the sanitizer keeping the length. The old byte alone
  // picks the phrase, so any changed 'a' to 'z' counts as upper-cased.
  for (std::size_t i = 0; i < strBefore.size(); ++i) {
    if (strBefore[i] == strAfter[i]) continue;
    const unsigned char ch = static_cast<unsigned char>(strBefore[i]);
    (ch >= 'a' && ch <= 'z' ? bUpperCased : bReplaced) = true;
  }
  std::string strText;
  if (bUpperCased) strText = "lower-case letters become upper case";
  if (bUpperCased && bReplaced) strText += ", ";
  if (bReplaced) strText += "bytes outside the page character set become '?'";
  return strText;
}

}  // namespace

void JudgeFieldValue(const CToolContext& context, const CAppendixA& dictionary,
                     const Appendix_AItem& item, std::string_view value, std::size_t nColumn,
                     bool bJudgeType, const std::string& strWhat, const std::string& strPage,
                     std::vector<CFinding>& vecFindings) {
  if (bJudgeType) {
    CValueVerdict verdict = JudgeValue(context, value, item.eFieldType);
    if (!verdict.m_bValid) {
      CFinding& finding = vecFindings.emplace_back();
      finding.m_szKind = "invalid_value";
      finding.m_bHasCode = true;
      finding.m_nCode = verdict.m_nCode;
      finding.m_strText = strWhat + " [" + Printable(std::string(value)) + "] is invalid for " +
                          TypeName(item.eFieldType);
      for (const std::string& strLine : verdict.m_vecExplanation) {
        finding.m_strExplanation += finding.m_strExplanation.empty() ? "" : " ";
        finding.m_strExplanation += strLine;
      }
    }
  }
  // nColumn counts from 0: with a length of 64, four bytes at column 60 fit and five do not.
  // Requiring a positive length first skips fields without one and keeps a negative length from
  // wrapping in the cast.
  if (item.nFieldLength > 0 && nColumn + value.size() > std::size_t(item.nFieldLength)) {
    CFinding& finding = vecFindings.emplace_back();
    finding.m_szKind = "too_long";
    finding.m_strText = strWhat + (nColumn ? " with " : " of ") + Counted(value.size(), "byte") +
                        (nColumn ? " runs past" : " is longer than") + " the field's length " +
                        std::to_string(item.nFieldLength);
  }
  if (!dictionary.IsPageField(item.nFid)) return;
  const std::string strBefore(value);
  // The sanitizer edits its argument in place, so the original stays in strBefore for the
  // finding's text.
  std::string strAfter = strBefore;
  bool bChanged = false;
  if (context.m_bVerbose) {
    bChanged = CSanitizeQuarnRow()(strAfter, strPage);
  } else {
    // The lines captured here are not read; the finding describes the change itself.
    CLogCapture lines(context);
    bChanged = CSanitizeQuarnRow()(strAfter, strPage);
  }
  if (!bChanged) return;
  CFinding& finding = vecFindings.emplace_back();
  finding.m_szKind = "sanitizer";
  finding.m_strText = "the sanitizer would change " + strWhat;
  finding.m_strExplanation = SanitizerChanges(strBefore, strAfter) + ": [" +
                             Printable(strBefore) + "] becomes [" + Printable(strAfter) + "]";
}

void JudgeFieldPiece(const CToolContext& context, const CAppendixA& dictionary,
                     const Appendix_AItem& item, std::uint32_t nPosition, std::string_view data,
                     const std::string& strPage, std::vector<CFinding>& vecFindings) {
  // Positions count from 1 and columns from 0, so 61 gives 60, while 0 and 1 both give 0. The type
  // check is turned off below because a piece may be only part of a value.
  const std::size_t nColumn = nPosition > 1 ? nPosition - 1 : 0;
  JudgeFieldValue(context, dictionary, item, data, nColumn, false,
                  "the piece at position " + std::to_string(nPosition), strPage, vecFindings);
}
