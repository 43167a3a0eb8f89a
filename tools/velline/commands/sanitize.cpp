// velline sanitize: page rows, one per line of each input, made to fit the
// page character set, to standard output; or, with --check, the places of
// the rows that would change.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/commands.h"
#include "io/hex_text.h"
#include "io/output.h"
#include "io/source_files.h"

namespace {

struct CSanitizeArgs {
  std::vector<std::string> m_vecSources;  // files; "-" or none: standard input
  std::string m_strPage = "unnamed";
  bool m_bHex = false;
  bool m_bCheck = false;
};

class CRowSanitizer {
 public:
  CRowSanitizer(CToolContext& context, const CSanitizeArgs& args)
      : m_context(context), m_args(args) {}

  // Sanitizes one row: line `nLine` of `strSource`.
  void Row(const std::string& strSource, std::size_t nLine, std::string_view line,
           bool bHasEnd) {
    std::string strLine(line);
    // A CR LF line end stays a line end: it is not part of the row.
    const bool bCr = !strLine.empty() && strLine.back() == '\r';
    if (bCr) strLine.pop_back();
    if (!RowOfLine(strSource, nLine, strLine)) return;
    const bool bChanged = m_sanitize(strLine, m_args.m_strPage);
    m_bAnyChanged = m_bAnyChanged || bChanged;
    if (m_context.m_bQuiet) return;
    if (m_args.m_bCheck) {
      if (bChanged) StandardOutput() << strSource << ':' << nLine << '\n';
    } else {
      StandardOutput() << strLine << (bCr ? "\r" : "") << (bHasEnd ? "\n" : "");
    }
    StandardOutput().EndMessage();
  }

  // True when a row was changed, or would be with --check.
  bool AnyChanged() const { return m_bAnyChanged; }

 private:
  // The row of one input line; false after reporting bad hexadecimal text.
  bool RowOfLine(const std::string& strSource, std::size_t nLine, std::string& strRow) {
    if (!m_args.m_bHex) return true;
    CSourceBytes source;
    DecodeHex(strRow, source);
    for (const CHexFault& fault : source.m_vecFaults) {
      m_context.ReportInputError(strSource + ": row " + std::to_string(nLine) + ": " +
                                 fault.m_strWhat + " at column " +
                                 std::to_string(fault.m_nColumn));
    }
    strRow.swap(source.m_strBytes);
    return source.m_vecFaults.empty();
  }

  CToolContext& m_context;
  const CSanitizeArgs& m_args;
  const CSanitizeQuarnRow m_sanitize{};
  bool m_bAnyChanged = false;
};

int RunSanitize(CToolContext& context, const CSanitizeArgs& args) {
  // Rows are bytes: no CR LF translation on the way out.
  StandardOutput().UseBinary();
  CRowSanitizer sanitizer(context, args);
  ForEachSourceLine(context, args.m_vecSources,
                    [&sanitizer](const std::string& strSource, std::size_t nLine,
                                 std::string_view line, bool bHasEnd) {
                      sanitizer.Row(strSource, nLine, line, bHasEnd);
                    });
  return args.m_bCheck && sanitizer.AnyChanged() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddSanitizeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "sanitize",
      "Make page rows, one per input line, fit the 64x14 page character set: lower-case letters "
      "become upper-case, other illegal bytes '?'");
  auto pArgs = std::make_shared<CSanitizeArgs>();
  pCommand->add_option("inputs", pArgs->m_vecSources,
                       "Files of rows, read in turn; - or none for standard input");
  pCommand->add_option("--page", pArgs->m_strPage, "The page's name, for the library's warnings")
      ->capture_default_str();
  pCommand->add_flag("--hex", pArgs->m_bHex,
                     "Each input line is a row in hexadecimal text (white space ignored)");
  pCommand->add_flag("--check", pArgs->m_bCheck,
                     "Write no rows, only FILE:LINE for each row that would change (exit status "
                     "1 when any would)");
  AddQuietOption(*pCommand, context);
  AddVerboseOption(*pCommand, context);
  return [&context, pArgs] { return RunSanitize(context, *pArgs); };
}
