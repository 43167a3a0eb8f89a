// Judging one value by its field's type through the library, with the
// library's explanation.
#ifndef VELLINE_TOOLS_VALUE_VERDICT_H_
#define VELLINE_TOOLS_VALUE_VERDICT_H_

#include <string>
#include <vector>

#include "tool_context.h"

struct CValueVerdict {
  bool m_bValid = true;
  int m_nCode = 0;                         // IsValidValue's error code
  std::vector<std::string> m_vecReasons;   // the library's log lines, or the tool's note
};

// Runs IsValidValue on `strValue` for `eType`. The log lines that the
// validation writes become the reasons instead of reaching standard error.
// A rejection without a line was silenced by the library's message throttle,
// and an error that the validator raises counts as a rejection; both are
// explained by a note.
CValueVerdict JudgeValue(const CToolContext& context, const std::string& strValue,
                         EAppendix_AType eType);

#endif  // VELLINE_TOOLS_VALUE_VERDICT_H_
