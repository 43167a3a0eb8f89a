// velline sanitize: page rows from standard input, made to fit the page
// character set, to standard output.
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "commands.h"
#include "hex_text.h"

namespace {

struct CSanitizeArgs {
  std::string m_strPage = "unnamed";
  bool m_bHex = false;
};

// The row of one input line; false after reporting bad hexadecimal text.
bool RowOfLine(CToolContext& context, const CSanitizeArgs& args, std::size_t nLine,
               std::string& strRow) {
  if (!args.m_bHex) return true;
  CSourceBytes source;
  DecodeHex(strRow, source);
  for (const CHexFault& fault : source.m_vecFaults) {
    context.ReportInputError("<stdin>: row " + std::to_string(nLine) + ": " + fault.m_strWhat +
                             " at column " + std::to_string(fault.m_nColumn));
  }
  strRow.swap(source.m_strBytes);
  return source.m_vecFaults.empty();
}

int RunSanitize(CToolContext& context, const CSanitizeArgs& args) {
#if defined(_WIN32)
  // Rows are bytes both ways: no CR LF translation on either stream.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string strInput((std::istreambuf_iterator<char>(std::cin)),
                             std::istreambuf_iterator<char>());
  const CSanitizeQuarnRow sanitize;
  std::size_t nLine = 0;
  for (std::size_t nFrom = 0; nFrom < strInput.size();) {
    std::size_t nEnd = strInput.find('\n', nFrom);
    const bool bHasEnd = nEnd != std::string::npos;
    if (!bHasEnd) nEnd = strInput.size();
    // A CR LF line end stays a line end: it is not part of the row.
    const bool bCr = nEnd > nFrom && strInput[nEnd - 1] == '\r';
    std::string strRow = strInput.substr(nFrom, nEnd - nFrom - (bCr ? 1 : 0));
    nFrom = nEnd + 1;
    if (!RowOfLine(context, args, ++nLine, strRow)) continue;
    sanitize(strRow, args.m_strPage);
    std::cout << strRow << (bCr ? "\r" : "") << (bHasEnd ? "\n" : "");
  }
  return c_nExitOk;
}

}  // namespace

CommandRunner AddSanitizeCommand(CLI::App& app, CToolContext& context) {
  CLI::App* pCommand = app.add_subcommand(
      "sanitize",
      "Make page rows from standard input fit the 64x14 page character set: lower-case letters "
      "become upper-case, other illegal bytes '?'");
  auto pArgs = std::make_shared<CSanitizeArgs>();
  pCommand->add_option("--page", pArgs->m_strPage, "The page's name, for the library's warnings")
      ->capture_default_str();
  pCommand->add_flag("--hex", pArgs->m_bHex,
                     "Each input line is a row in hexadecimal text (white space ignored)");
  AddVerboseOption(*pCommand, context);
  return [&context, pArgs] { return RunSanitize(context, *pArgs); };
}
