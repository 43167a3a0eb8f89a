// velline: decode, check, encode, look up, validate and sanitize Velline page-feed
// data from the shell, with the VellineUtils library.
#include <cstdio>
#include <exception>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "cli/manual_help.h"
#include "io/output.h"
#include "cli/tool_context.h"

void AddDirectoryOption(CLI::App& command, CToolContext& context) {
  command.add_option("--dir", context.m_strDirectory,
                     "The market data directory, which holds appendix_a and appendix_p "
                     "(default: the environment variable VELLINE_MARKET_DATA)");
}

void AddVerboseOption(CLI::App& command, CToolContext& context) {
  command.add_flag("-v,--verbose", context.m_bVerbose,
                   "Show the library's debug lines on standard error too");
}

void AddQuietOption(CLI::App& command, CToolContext& context) {
  command.add_flag("-q,--quiet", context.m_bQuiet,
                   "Print nothing on standard output: only the exit status tells");
}

void AddRecordOption(CLI::App& command, std::vector<std::string>& vecPatterns) {
  command.add_option("--record", vecPatterns,
                     "Only the records whose name matches GLOB ('*' any bytes, '?' one byte, "
                     "'[A-Z]' one of a set); may be given more than once")
      ->option_text("GLOB")
      ->allow_extra_args(false);
}

namespace {

// The options that may stand before the subcommand's name as well as after
// it (`velline --dir DIR field BID`), and whether each takes a value.
struct CGlobalOption {
  const char* m_szName;
  bool m_bTakesValue;
};
const CGlobalOption c_aGlobalOptions[] = {
    {"--dir", true}, {"--control-bytes", true}, {"--hex", false}, {"--one-byte-csi", false},
    {"-q", false},   {"--quiet", false},        {"-v", false},    {"--verbose", false}};

const CGlobalOption* FindGlobalOption(const std::string& strName) {
  for (const CGlobalOption& option : c_aGlobalOptions) {
    if (strName == option.m_szName) return &option;
  }
  return nullptr;
}

typedef std::vector<std::pair<CLI::App*, CommandRunner>> CommandList;

CLI::App* FindCommand(const CommandList& commands, const std::string& strName) {
  for (const auto& command : commands) {
    if (command.first->get_name() == strName) return command.first;
  }
  return nullptr;
}

bool IsTopLevelFlag(const std::string& strArg) {
  return strArg == "-h" || strArg == "--help" || strArg == "--help-all" ||
         strArg == "--help-man" || strArg == "--version";
}

// The arguments with the global options that precede the subcommand moved
// right after its name, where the subcommand's own parser reads them. Throws
// CToolError for an unknown subcommand, an option that may not stand before
// it, and a global option that the subcommand does not take.
std::vector<std::string> MoveGlobalOptions(const CommandList& commands,
                                           const std::vector<std::string>& vecArgs) {
  std::vector<std::string> vecMoved;
  std::vector<std::string> vecNames;
  std::size_t i = 0;
  for (; i < vecArgs.size() && vecArgs[i].size() > 1 && vecArgs[i][0] == '-'; ++i) {
    if (IsTopLevelFlag(vecArgs[i])) return vecArgs;
    const std::string strName = vecArgs[i].substr(0, vecArgs[i].find('='));
    const CGlobalOption* pOption = FindGlobalOption(strName);
    if (!pOption) {
      throw CToolError("unknown option " + vecArgs[i] +
                       " before the subcommand: only --dir, --hex, --one-byte-csi, "
                       "--control-bytes, -q and -v may stand there");
    }
    vecNames.push_back(strName);
    vecMoved.push_back(vecArgs[i]);
    if (pOption->m_bTakesValue && strName == vecArgs[i]) {
      if (i + 1 == vecArgs.size()) throw CToolError(strName + " needs a value");
      vecMoved.push_back(vecArgs[++i]);
    }
  }
  if (i == vecArgs.size()) {
    throw CToolError("a subcommand is required (see velline --help)");
  }
  CLI::App* pCommand = FindCommand(commands, vecArgs[i]);
  if (!pCommand) {
    throw CToolError("unknown subcommand '" + vecArgs[i] + "' (see velline --help)");
  }
  for (const std::string& strName : vecNames) {
    if (!pCommand->get_option_no_throw(strName)) {
      throw CToolError(pCommand->get_name() + " takes no " + strName + " option");
    }
  }
  std::vector<std::string> vecResult(1, vecArgs[i]);
  vecResult.insert(vecResult.end(), vecMoved.begin(), vecMoved.end());
  vecResult.insert(vecResult.end(), vecArgs.begin() + i + 1, vecArgs.end());
  return vecResult;
}

// Prints a parser error as "velline: [SUBCOMMAND: ]what", with a pointer to
// the help of the subcommand that was being parsed.
void ReportParseError(const CommandList& commands, const CLI::ParseError& error) {
  std::string strCommand;
  for (const auto& command : commands) {
    if (command.first->parsed()) strCommand = command.first->get_name();
  }
  const std::string strHelp = "velline " + (strCommand.empty() ? "" : strCommand + " ") + "--help";
  const std::string strPrefix = strCommand.empty() ? "" : strCommand + ": ";
  std::fprintf(stderr, "velline: %s%s (see %s)\n", strPrefix.c_str(), error.what(),
               strHelp.c_str());
}

const char c_szGlobalOptionsText[] =
    "The options --dir, --hex, --one-byte-csi, --control-bytes, -q and -v may stand before the "
    "subcommand as well as after it, for the subcommands that take them.";
const char c_szExitStatusText[] =
    "Exit status:\n"
    "  0   nothing found\n"
    "  1   something found: a field not held, an invalid value, a problem in an insert (found by "
    "check, or by encode in what it wrote), a finding of lint, a row that sanitize --check would "
    "change\n"
    "  2   a usage or input error (such as a message that does not decode, or a line that encode "
    "cannot read or encode), or output that could not be written";

int Run(int argc, char** argv) {
  CToolContext context;
  CLI::App app("Decode, check, encode, look up, validate and sanitize Velline page-feed data.\n"
               "Library log lines go to standard error.",
               "velline");
  app.set_version_flag("--version", "velline " VELLINE_VERSION);
  app.set_help_all_flag("--help-all", "Print the help of every subcommand and exit");
  app.footer(std::string(c_szGlobalOptionsText) + "\n\n" + c_szExitStatusText);
  app.add_flag_callback("--help-man", [&app] {
       StandardOutput() << ManualHelp(app, c_szGlobalOptionsText, c_szExitStatusText);
       throw CLI::Success();
     })->group("");  // hidden: for help2man, which makes velline.1
  app.require_subcommand(1);
  const CommandList vecCommands = [&] {
    CommandList vecAdded;
    for (const auto fnAdd : {AddFieldCommand, AddFieldsCommand, AddValidateCommand,
                             AddDecodeCommand, AddCheckCommand, AddSanitizeCommand,
                             AddPartialCommand, AddLintCommand, AddEncodeCommand,
                             AddPageUpdateCommand, AddPagesCommand, AddRecordsCommand,
#if defined(VELLINE_LIVE_VIEW)
                             AddWatchCommand,
#endif
                           }) {
      CommandRunner fnRun = fnAdd(app, context);
      vecAdded.emplace_back(app.get_subcommands({}).back(), std::move(fnRun));
    }
    return vecAdded;
  }();
  try {
    std::vector<std::string> vecArgs =
        MoveGlobalOptions(vecCommands, std::vector<std::string>(argv + 1, argv + argc));
    vecArgs.insert(vecArgs.begin(), argv[0]);
    std::vector<const char*> vecArgv;
    for (const std::string& strArg : vecArgs) vecArgv.push_back(strArg.c_str());
    try {
      app.parse(static_cast<int>(vecArgv.size()), vecArgv.data());
    } catch (const CLI::ParseError& error) {
      int nStatus = c_nExitError;
      if (error.get_exit_code() == 0) {
        // --help, --version: written through the tool's output, so that a
        // failed write is told with its own reason.
        std::ostringstream text;
        nStatus = app.exit(error, text);
        StandardOutput() << text.str();
      } else {
        ReportParseError(vecCommands, error);
      }
      FinishOutput();
      return nStatus;
    }
    context.RouteLibraryLog();
    int nStatus = c_nExitOk;
    for (const auto& command : vecCommands) {
      if (command.first->parsed()) nStatus = command.second();
    }
    FinishOutput();
    return context.HadInputError() ? c_nExitError : nStatus;
  } catch (const CToolError& error) {
    FinishOutput();
    std::fprintf(stderr, "velline: %s\n", error.what());
    return c_nExitError;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velline: unexpected error: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "velline: unexpected error\n");
  }
  return c_nExitError;
}
