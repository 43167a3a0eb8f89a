// What every subcommand of the velline tool shares: the market data
// directory, the routing of the library's log lines, the loading of the two
// configuration files and the exit status.
#ifndef VELLINE_TOOLS_CLI_TOOL_CONTEXT_H_
#define VELLINE_TOOLS_CLI_TOOL_CONTEXT_H_

#include <atomic>
#include <string>

#include <vellineutils/vellineutils.h>

#include "cli/tool_error.h"

// While a message is decoded on this thread, the lines the library logs of
// it (a partial update its decoder cannot read) are told by the tool
// itself, as a problem or a field's description: they are shown only with
// --verbose, or (eSilent, for a decode of a message already decoded) not
// at all.
class CDecodeLogScope {
 public:
  enum EMode { eShown, eVerboseOnly, eSilent };
  explicit CDecodeLogScope(EMode eMode);
  ~CDecodeLogScope();
  CDecodeLogScope(const CDecodeLogScope&) = delete;
  CDecodeLogScope& operator=(const CDecodeLogScope&) = delete;

  // The mode of the calling thread.
  static EMode Current();

 private:
  EMode m_ePrevious;
};

class CToolContext {
 public:
  // Options filled in by the command-line parser.
  std::string m_strDirectory;  // --dir; empty means VELLINE_MARKET_DATA
  bool m_bVerbose = false;     // --verbose: show the library's debug lines
  bool m_bQuiet = false;       // --quiet: nothing on standard output
  // How the lines the library logs while the tool decodes a message are
  // shown: eSilent for a command whose checker decodes each message again
  // and has them told then.
  CDecodeLogScope::EMode m_eDecodeLog = CDecodeLogScope::eVerboseOnly;

  // Routes the library's log lines to standard error, "LEVEL: text", those
  // less grave than `eShown` only when verbose. Called once the options are
  // known, and again by a subcommand that tells what the warnings would.
  void RouteLibraryLog(norv::ELogLevel eShown = norv::ELogLevel::eWarning) const;

  // The field dictionary of the market data directory, read on first use.
  // Throws CToolError when no directory is given, the directory or the file
  // is missing, or a line of the file holds no number where one belongs
  // ("FILE:LINE: ...").
  const CAppendixA& Dictionary();
  // The field dictionary when a market data directory is given (--dir or
  // VELLINE_MARKET_DATA), else null: for a command that names fields when
  // it can. Throws as Dictionary() does.
  const CAppendixA* DictionaryIfGiven();
  // The partial-update list of the market data directory; the same errors,
  // but for appendix_p.
  const CAppendixP& PartialList();

  // The path of `strFileName` in the market data directory. Throws
  // CToolError as Dictionary() does when there is no directory.
  std::string PathOf(const std::string& strFileName);

  // Prints "velline: <strText>" on standard error and remembers that the
  // input had an error, so that the exit status becomes c_nExitError.
  void ReportInputError(const std::string& strText);
  bool HadInputError() const { return m_bInputError; }
  // Prints "velline: <strText>" on standard error for a message that is not
  // what the format says (it does not decode, it is cut short), and
  // remembers it: bad data, as apart from a bad call or input that cannot
  // be read.
  void ReportMessageFault(const std::string& strText);
  bool HadMessageFault() const { return m_bMessageFault; }

 private:
  // The directory to use, set up once in the library.
  const std::string& MarketDataDirectory();
  // Throws unless `strFileName` can be opened in the market data directory.
  void RequireFile(const std::string& strFileName, const char* szWhat);
  // The message for a dictionary that the library could not read: the first
  // line it cannot read, found by judging the lines one by one.
  std::string UnreadableDictionaryText(const std::exception& error);

  std::string m_strResolvedDirectory;
  const CAppendixA* m_pDictionary = nullptr;
  const CAppendixP* m_pPartialList = nullptr;
  // Set by the threads that read parts of one input.
  std::atomic<bool> m_bInputError{false};
  std::atomic<bool> m_bMessageFault{false};
};

#endif  // VELLINE_TOOLS_CLI_TOOL_CONTEXT_H_
