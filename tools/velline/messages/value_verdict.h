// Judging values through the library, with the library's explanation: one
// place for what check and validate find wrong with a field's value.
#ifndef VELLINE_TOOLS_MESSAGES_VALUE_VERDICT_H_
#define VELLINE_TOOLS_MESSAGES_VALUE_VERDICT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tool_context.h"

struct CValueVerdict {
  bool m_bValid = true;
  int m_nCode = 0;               // IsValidValue's error code
  std::vector<std::string> m_vecExplanation;  // the library's log lines
};

// Makes every rejection explained: gives the library a calendar clock that
// moves past the validation throttle's period at every reading, so that a
// judgement that the throttle cut short can be made again and heard in full.
// Call once, before the first judgement.
void ExplainEveryRejection();

// Runs IsValidValue on `value` for `eType`. The lines that the validation
// logs become the explanation instead of reaching standard error; the
// throttle's own warning is dropped. An error that the validator raises
// counts as a rejection (code 0) and is the explanation.
CValueVerdict JudgeValue(const CToolContext& context, std::string_view value,
                         EAppendix_AType eType);

// A problem of one value of a field.
struct CFinding {
  const char* m_szKind = "";     // invalid_value, too_long, sanitizer
  bool m_bHasCode = false;
  int m_nCode = 0;
  std::string m_strText;         // what is wrong, in words
  std::string m_strExplanation;  // why: the library's lines joined by spaces, or empty
};

// Judges `value` as what `strWhat` ("the value", "the piece at position 3")
// of the field `item` holds, starting at `nColumn` (0 for a whole value):
// its type when `bJudgeType` (IsValidValue), the field's length, and for a
// page field what the sanitizer would change, on a copy, the library's
// warnings shown only when `context` is verbose. Appends what it finds.
void JudgeFieldValue(const CToolContext& context, const CAppendixA& dictionary,
                     const Appendix_AItem& item, std::string_view value, std::size_t nColumn,
                     bool bJudgeType, const std::string& strWhat, const std::string& strPage,
                     std::vector<CFinding>& vecFindings);

// Judges the data of the piece at `nPosition` of a partial update of `item`
// as JudgeFieldValue does, without its type (a piece is part of a value).
// Positions count columns from 1, as the page-row update writes them; a
// position 0 places the piece at column 1 as well.
void JudgeFieldPiece(const CToolContext& context, const CAppendixA& dictionary,
                     const Appendix_AItem& item, std::uint32_t nPosition, std::string_view data,
                     const std::string& strPage, std::vector<CFinding>& vecFindings);

#endif  // VELLINE_TOOLS_MESSAGES_VALUE_VERDICT_H_
