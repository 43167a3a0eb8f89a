// The lines of the two configuration files, each judged on its own by the
// library's own reading and numbered, for messages that name a line and for
// velline lint.
//
// A file is cut into lines as the library cuts it when it opens the file
// itself: at each line feed, a carriage return right before it dropped,
// empty lines skipped. Each line is then handed to a fresh dictionary (or
// the one partial-update list) through ParseFile(stream), so that what a
// line yields is what the library makes of it. While lines are judged, the
// library's log goes nowhere; the context's routing is restored afterwards.
#ifndef VELLINE_TOOLS_CLI_CONFIG_LINES_H_
#define VELLINE_TOOLS_CLI_CONFIG_LINES_H_

#include <cstddef>
#include <functional>
#include <string>

#include <vellineutils/vellineutils.h>

#include "cli/tool_context.h"

// One non-empty line of a field dictionary.
struct CDictionaryLine {
  enum EKind {
    eComment,     // '!' first: ignored
    eDefinition,  // m_item holds the record the line makes
    eDropped,     // a definition with FID 0, which the dictionary drops
    eUnreadable,  // no number in the FID or the length, or one beyond 32 bits
  };
  std::size_t m_nLine = 0;  // counted from 1, empty lines included
  std::string m_strText;    // the line as the dictionary reads it
  EKind m_eKind = eComment;
  Appendix_AItem m_item{};
  std::string m_strProblem;  // eUnreadable: what the line lacks, as the library says it
  // The pieces the dictionary cuts the line into: FID and type word, as
  // written (empty when the line has fewer pieces).
  std::string m_strFidToken;
  std::string m_strTypeToken;
};

// One non-empty line of a partial-update list.
struct CPartialListLine {
  enum EKind {
    eComment,  // '#' first: ignored
    eName,     // m_strName joins the list
    eIgnored,  // a space inside the name: the list ignores the line
  };
  std::size_t m_nLine = 0;
  std::string m_strText;
  EKind m_eKind = eComment;
  std::string m_strName;
};

// Calls `fnLine` for every non-empty line of the dictionary file `strPath`,
// in order. False, and no call, when the file cannot be opened.
bool ForEachDictionaryLine(const CToolContext& context, const std::string& strPath,
                           const std::function<void(const CDictionaryLine&)>& fnLine);

// The same for a partial-update list file.
bool ForEachPartialListLine(const CToolContext& context, const std::string& strPath,
                            const std::function<void(const CPartialListLine&)>& fnLine);

// What is wrong with an unreadable dictionary line, in words.
std::string UnreadableLineProblem(const CDictionaryLine& line);

#endif  // VELLINE_TOOLS_CLI_CONFIG_LINES_H_
