// velline sanitize: page rows, one per line of each input, made to fit the
// page character set, to standard output; or, with --check, the places of
// the rows that would change.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/source_files.h"
#include "commands/commands.h"
#include "io/hex_text.h"
#include "io/output.h"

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

  // Sanitizes one row: line `nLine` of `strSource`, `nLength` bytes long,
  // of which `line` holds the first (all of them unless it is too long).
  void Row(const std::string& strSource, std::size_t nLine, std::string_view line,
           std::size_t nLength, bool bHasEnd) {
    std::string strLine(line);
    // A CR LF line end stays a line end: it is not part of the row.
    const bool bCr = nLength == line.size() && !strLine.empty() && strLine.back() == '\r';
    if (bCr) strLine.pop_back();
    if (!RowOfLine(strSource, nLine, strLine, nLength == line.size())) return;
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

  // The bytes of a line that are kept: enough to tell a row longer than the
  // page width, as text (with a CR) or as hexadecimal text.
  std::size_t LineBytesKept() const { return m_args.m_bHex ? c_nHexTextKept : c_nPageWidth + 1; }

 private:
  static constexpr std::size_t c_nPageWidth = 64;
  // Hexadecimal text of a row: two digits a byte, and white space.
  static constexpr std::size_t c_nHexTextKept = 65536;

  // The row of one input line; false after reporting bad hexadecimal text or
  // a row longer than the page width (`bWhole` false: the line was cut).
  bool RowOfLine(const std::string& strSource, std::size_t nLine, std::string& strRow,
                 bool bWhole) {
    const std::string strWhere = strSource + ": row " + std::to_string(nLine) + ": ";
    if (bWhole && m_args.m_bHex) {
      CSourceBytes source;
      DecodeHex(strRow, source);
      for (const CHexFault& fault : source.m_vecFaults) {
        m_context.ReportInputError(strWhere + fault.m_strWhat + " at column " +
                                   std::to_string(fault.m_nColumn));
      }
      if (!source.m_vecFaults.empty()) return false;
      strRow.swap(source.m_strBytes);
    }
    if (bWhole && strRow.size() <= c_nPageWidth) return true;
    m_context.ReportInputError(strWhere + "longer than the page width of 64 bytes");
    return false;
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
  ForEachSourceLine(context, args.m_vecSources, sanitizer.LineBytesKept(),
                    [&sanitizer](const std::string& strSource, std::size_t nLine,
                                 std::string_view line, std::size_t nLength, bool bHasEnd) {
                      sanitizer.Row(strSource, nLine, line, nLength, bHasEnd);
                    });
  return args.m_bCheck && sanitizer.AnyChanged() ? c_nExitFound : c_nExitOk;
}

}  // namespace

CommandRunner AddSanitizeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "sanitize",
      "Make page rows, one per input line, fit the 64x14 page character set: lower-case letters "
      "become upper-case, other illegal bytes '?'; a row longer than the page width of 64 bytes "
      "is reported and not written (exit status 2)");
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
  return [&context, pArgs] { return RunSanitize(context, *pArgs); };
}
