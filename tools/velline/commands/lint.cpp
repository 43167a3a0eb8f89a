// velline lint: what the library accepts in the configuration files without
// a word, one "FILE:LINE: problem" line each.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "cli/config_lines.h"
#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/input_stream.h"
#include "io/output.h"

namespace {

// Reads the field dictionary and then the partial-update list, and reports each problem as it
// meets it. The dictionary pass leaves behind the names it saw, a count of page fields and whether
// the file could be opened; the list pass judges its names against these, so the order of the two
// passes matters. Problems are counted as they are reported, and that count decides the exit
// status. State builds up in the object, so one linter serves one run.
class CLinter {
 public:
  explicit CLinter(CToolContext& context) : m_context(context) {}

  // Only counted problems lead to c_nExitFound here. A file that cannot be opened goes to
  // ReportInputError instead and leaves m_nProblems alone; the second file is still linted.
  int Run() {
    LintDictionary(m_context.PathOf("appendix_a"));
    LintPartialList(m_context.PathOf("appendix_p"));
    return m_nProblems ? c_nExitFound : c_nExitOk;
  }

 private:
  void Report(const std::string& strPath, std::size_t nLine, const std::string& strProblem) {
    // Counting comes before the quiet test, so the exit status is the same with and without
    // output.
    ++m_nProblems;
    if (m_context.m_bQuiet) return;
    StandardOutput() << strPath << ':' << nLine << ": " << strProblem << '\n';
  }

  // A problem of the file as a whole: "FILE: problem".
  void ReportFile(const std::string& strPath, const std::string& strProblem) {
    ++m_nProblems;
    if (m_context.m_bQuiet) return;
    StandardOutput() << strPath << ": " << strProblem << '\n';
  }

  void LintDictionary(const std::string& strPath) {
    const bool bRead = ForEachDictionaryLine(m_context, strPath, [&](const CDictionaryLine& line) {
      switch (line.m_eKind) {
        case CDictionaryLine::eComment:
          break;
        case CDictionaryLine::eUnreadable:
          Report(strPath, line.m_nLine, UnreadableLineProblem(line));
          break;
        case CDictionaryLine::eDropped:
          Report(strPath, line.m_nLine,
                 "FID 0 (\"" + Printable(line.m_strFidToken) + "\"): the definition is dropped");
          break;
        case CDictionaryLine::eDefinition:
          LintDefinition(strPath, line);
          break;
      }
    });
    if (!bRead) {
      m_context.ReportInputError(
          strPath + ": cannot open the field dictionary: " + CannotOpenReason(strPath));
    }
    // Set only after the pass, and read by LintPartialList. Without it, an unopened dictionary
    // would leave m_mapNames empty and every listed name would be reported as unknown.
    m_bDictionaryRead = bRead;
  }

  // A name or FID defined before keeps its first definition in its index.
  void LintDefinition(const std::string& strPath, const CDictionaryLine& line) {
    const Appendix_AItem& item = line.m_item;
    const std::string strName = Printable(item.strName);
    const auto name = m_mapNames.emplace(item.strName, line.m_nLine);
    if (!name.second) {
      Report(strPath, line.m_nLine,
             "name " + strName + " already defined on line " + std::to_string(name.first->second) +
                 ": the name keeps that definition");
    }
    // The FID is checked independently of the name, so one line can give a name report, a FID
    // report and a type report together.
    const auto fid = m_mapFids.emplace(item.nFid, std::make_pair(line.m_nLine, item.strName));
    if (!fid.second) {
      Report(strPath, line.m_nLine,
             "FID " + std::to_string(item.nFid) + " already defined on line " +
                 std::to_string(fid.first->second.first) + " (" +
                 Printable(fid.first->second.second) + "): the FID keeps that definition");
    }
    // Testing name.second makes a repeated name count once at most. A new name under a FID already
    // taken still counts, since the total is kept by name.
    if (name.second && item.nPageWidth != 0 && item.nPageRow != 0) ++m_nPageFields;
    if (item.eFieldType == eUndefinedType) {
      Report(strPath, line.m_nLine,
             strName + ": unknown type word \"" + Printable(line.m_strTypeToken) +
                 "\" (the words are " + TypeKeywordList(" and ") +
                 "): the field's type is undefined");
    }
  }

  void LintPartialList(const std::string& strPath) {
    // Maps each listed name to the line that first listed it, for the duplicate report.
    std::map<std::string, std::size_t> mapListed;
    bool bAnyName = false;
    const bool bRead =
        ForEachPartialListLine(m_context, strPath, [&](const CPartialListLine& line) {
          // An ignored line is reported but does not set bAnyName, so a list made up only of such
          // lines still counts as naming no field.
          if (line.m_eKind == CPartialListLine::eIgnored) {
            Report(strPath, line.m_nLine,
                   "a space inside the name \"" + Printable(line.m_strText) +
                       "\": the list ignores the line");
          }
          if (line.m_eKind != CPartialListLine::eName) return;
          bAnyName = true;
          const std::string strName = "\"" + Printable(line.m_strName) + "\"";
          const auto listed = mapListed.emplace(line.m_strName, line.m_nLine);
          if (!listed.second) {
            Report(strPath, line.m_nLine,
                   strName + " already listed on line " + std::to_string(listed.first->second) +
                       ": the line adds nothing");
          } else if (m_bDictionaryRead && !m_mapNames.count(line.m_strName)) {
            Report(strPath, line.m_nLine, strName + " is not a field of the dictionary");
          }
        });
    // The empty-list report needs page fields to have been counted, so a dictionary without any,
    // or one that could not be opened, leaves an empty list unreported.
    if (!bRead) {
      m_context.ReportInputError(
          strPath + ": cannot open the partial-update field list: " + CannotOpenReason(strPath));
    } else if (!bAnyName && m_nPageFields != 0) {
      // Often a file caught while it was rewritten in place: see the README.
      ReportFile(strPath, "lists no field, while the dictionary holds " +
                              std::to_string(m_nPageFields) +
                              " page fields: none of them may be updated partially");
    }
  }

  CToolContext& m_context;
  std::size_t m_nProblems = 0;
  // False when appendix_a could not be opened: appendix_p's names are then
  // not judged against it.
  bool m_bDictionaryRead = false;
  std::size_t m_nPageFields = 0;  // page fields (ROWww_r) of the dictionary, by name
  std::map<std::string, std::size_t> m_mapNames;  // name: line of its first definition
  // FID: line and name of its first definition.
  std::map<std::int32_t, std::pair<std::size_t, std::string>> m_mapFids;
};

}  // namespace

CommandRunner AddLintCommand(CLI::App& app, CToolContext& context) {
  app.add_subcommand(
      "lint",
      "Report what the library accepts silently in appendix_a and appendix_p, one FILE:LINE: "
      "problem line each: unreadable definitions, FID 0, duplicate names and FIDs, unknown type "
      "words, partial-update names not in the dictionary, listed twice or with a space inside, "
      "a partial-update list without names while the dictionary holds page fields (exit status "
      "1 when there is any)");
  // A new linter is built for each call, so counts and maps start empty.
  return [&context] { return CLinter(context).Run(); };
}
