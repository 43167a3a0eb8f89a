// velline: decode, check, encode, look up, validate and sanitize Velline page-feed
// data from the shell, with the VellineUtils library.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <vellineutils/vellineutils_c.h>
#include <CLI/CLI.hpp>

#include "cli/manual_help.h"
#include "cli/shell_completion.h"
#include "cli/tool_context.h"
#include "commands/commands.h"
#include "io/output.h"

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

// True for -q and -v run together, as in -qv: every subcommand takes both.
bool IsQuietVerboseCluster(const std::string& strArg) {
  return strArg.size() > 2 && strArg[0] == '-' && strArg[1] != '-' &&
         strArg.find_first_not_of("qv", 1) == std::string::npos;
}

typedef std::vector<std::pair<CLI::App*, CommandRunner>> CommandList;

CLI::App* FindCommand(const CommandList& commands, const std::string& strName) {
  for (const auto& command : commands) {
    if (command.first->get_name() == strName) return command.first;
  }
  return nullptr;
}

// The number of single-byte edits that turn one word into the other.
std::size_t EditDistance(const std::string& strA, const std::string& strB) {
  std::vector<std::size_t> vecRow(strB.size() + 1);
  for (std::size_t j = 0; j <= strB.size(); ++j) vecRow[j] = j;
  for (std::size_t i = 1; i <= strA.size(); ++i) {
    std::size_t nDiagonal = vecRow[0];
    vecRow[0] = i;
    for (std::size_t j = 1; j <= strB.size(); ++j) {
      const std::size_t nAbove = vecRow[j];
      vecRow[j] = std::min(
          {vecRow[j] + 1, vecRow[j - 1] + 1, nDiagonal + (strA[i - 1] == strB[j - 1] ? 0 : 1)});
      nDiagonal = nAbove;
    }
  }
  return vecRow[strB.size()];
}

// " (did you mean 'check'?)" for the subcommand nearest to a mistyped one,
// when one is within two edits; empty otherwise.
std::string Suggestion(const CommandList& commands, const std::string& strName) {
  std::string strNearest;
  std::size_t nNearest = 3;
  for (const auto& command : commands) {
    const std::size_t nDistance = EditDistance(strName, command.first->get_name());
    if (nDistance < nNearest) {
      nNearest = nDistance;
      strNearest = command.first->get_name();
    }
  }
  return strNearest.empty() ? std::string() : " (did you mean '" + strNearest + "'?)";
}

bool IsTopLevelFlag(const std::string& strArg) {
  return strArg == "-h" || strArg == "--help" || strArg == "--help-all" || strArg == "--help-man" ||
         strArg == "--version" || strArg.rfind("--completion", 0) == 0;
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
    if (IsQuietVerboseCluster(vecArgs[i])) {
      vecMoved.push_back(vecArgs[i]);
      continue;
    }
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
  if (vecArgs[i] == "help") {
    // `velline help [SUBCOMMAND]`: the help of the tool or of the subcommand.
    if (i + 1 == vecArgs.size() || vecArgs[i + 1] == "help") return {"--help"};
    if (!FindCommand(commands, vecArgs[i + 1])) {
      throw CToolError("unknown subcommand '" + vecArgs[i + 1] + "'" +
                       Suggestion(commands, vecArgs[i + 1]) + " (see velline --help)");
    }
    return {vecArgs[i + 1], "--help"};
  }
  CLI::App* pCommand = FindCommand(commands, vecArgs[i]);
  if (!pCommand) {
    throw CToolError("unknown subcommand '" + vecArgs[i] + "'" + Suggestion(commands, vecArgs[i]) +
                     " (see velline --help)");
  }
  for (const std::string& strName : vecNames) {
    if (!FindOption(*pCommand, strName)) {
      throw CToolError(pCommand->get_name() + " takes no " + strName + " option");
    }
  }
  std::vector<std::string> vecResult(1, vecArgs[i]);
  vecResult.insert(vecResult.end(), vecMoved.begin(), vecMoved.end());
  const auto itDashes = std::find(vecArgs.begin() + i + 1, vecArgs.end(), "--");
  vecResult.insert(vecResult.end(), vecArgs.begin() + i + 1, itDashes);
  if (itDashes != vecArgs.end() && FindOption(*pCommand, c_szAfterDashesOption)) {
    // "--option=" takes no value: an empty argument follows the option
    // instead (it cannot be taken for an option).
    for (auto it = itDashes + 1; it != vecArgs.end(); ++it) {
      if (it->empty()) {
        vecResult.insert(vecResult.end(), {c_szAfterDashesOption, ""});
      } else {
        vecResult.push_back(std::string(c_szAfterDashesOption) + "=" + *it);
      }
    }
  } else {
    vecResult.insert(vecResult.end(), itDashes, vecArgs.end());
  }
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

// --dir, -v and -q for every subcommand, meaning the same in each, and the
// last of a repeated option that takes one value wins, as in other tools.
void AddCommonOptions(CLI::App& command, CToolContext& context) {
  command.add_option("--dir", context.m_strDirectory,
                     "The market data directory, which holds appendix_a and appendix_p "
                     "(default: the environment variable VELLINE_MARKET_DATA)");
  command.add_flag("-v,--verbose", context.m_bVerbose,
                   "Show the library's debug lines on standard error too");
  command.add_flag("-q,--quiet", context.m_bQuiet,
                   "Print nothing on standard output: only the exit status tells");
  for (CLI::Option* pOption : command.get_options()) {
    if (!pOption->get_positional() && pOption->get_items_expected_max() <= 1) {
      pOption->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
  }
}

const char c_szGlobalOptionsText[] =
    "The options --dir, -q and -v are taken by every subcommand, and --hex, --one-byte-csi and "
    "--control-bytes by those that read messages; each may stand before the subcommand as well "
    "as after it. Of a repeated option that takes one value, the last wins. velline help "
    "SUBCOMMAND prints the help of a subcommand.";
const char c_szExitStatusText[] =
    "Exit status:\n"
    "  0   nothing found\n"
    "  1   something found: a field not held, an invalid value, a problem in an insert (found by "
    "check, a malformed message included, or by encode in what it wrote), a finding of lint, a "
    "row that sanitize --check would change; for decode, records and pages, a malformed message "
    "(one that does not decode, is cut short or too long, holds a message start (GS) inside it, "
    "or whose hexadecimal text is bad)\n"
    "  2   a usage or input error (an input that cannot be read, a line that encode cannot read "
    "or encode), or output that could not be written";

// The compiler that built the tool, as its own macros name it.
std::string CompilerText() {
#if defined(__clang__)
  std::string strText = "clang " __clang_version__;
#elif defined(__GNUC__)
  std::string strText = "GCC " __VERSION__;
#elif defined(_MSC_VER)
  std::string strText = "MSVC " + std::to_string(_MSC_VER);
#else
  std::string strText = "unknown";
#endif
  strText.erase(strText.find_last_not_of(' ') + 1);
  return strText;
}

// What --version prints: the tool's version first (help2man reads that
// line), then the version of the library loaded, which may be another build
// than the one the tool was built with, the compiler and the build type.
std::string VersionText() {
  const std::string strBuildType = VELLINE_BUILD_TYPE;
  return "velline " VELLINE_VERSION "\nlibrary " + std::string(vu_version()) + "\ncompiler " +
         CompilerText() + "\nbuild type " + (strBuildType.empty() ? "none" : strBuildType);
}

int Run(int argc, char** argv) {
  CToolContext context;
  CLI::App app(
      "Decode, check, encode, look up, validate and sanitize Velline page-feed data.\n"
      "Library log lines go to standard error.",
      "velline");
  app.set_version_flag("--version", VersionText());
  app.set_help_all_flag("--help-all", "Print the help of every subcommand and exit");
  app.footer(std::string(c_szGlobalOptionsText) + "\n\n" + c_szExitStatusText);
  app.add_flag_callback("--help-man",
                        [&app] {
                          StandardOutput()
                              << ManualHelp(app, c_szGlobalOptionsText, c_szExitStatusText);
                          throw CLI::Success();
                        })
      ->group("");  // hidden: for help2man, which makes velline.1
  // The build installs both scripts; a user may also write one out.
  app.add_option_function<std::string>(
         "--completion",
         [&app](const std::string& strShell) {
           const std::string strScript = CompletionScript(app, strShell);
           if (strScript.empty()) {
             throw CToolError("--completion: no completion for the shell '" + strShell +
                              "' (bash or zsh)");
           }
           StandardOutput() << strScript;
           throw CLI::Success();
         },
         "Print the completion script for SHELL, bash or zsh, and exit")
      ->option_text("SHELL");
  app.require_subcommand(1);
  const CommandList vecCommands = [&] {
    CommandList vecAdded;
    for (const auto fnAdd : {
           AddFieldCommand, AddFieldsCommand, AddValidateCommand, AddDecodeCommand, AddCheckCommand,
               AddStatsCommand, AddSanitizeCommand, AddPartialCommand, AddLintCommand,
               AddEncodeCommand, AddPageUpdateCommand, AddPagesCommand, AddRecordsCommand,
#if defined(VELLINE_LIVE_VIEW)
               AddWatchCommand,
#endif
         }) {
      CommandRunner fnRun = fnAdd(app, context);
      CLI::App* pCommand = app.get_subcommands({}).back();
      AddCommonOptions(*pCommand, context);
      vecAdded.emplace_back(pCommand, std::move(fnRun));
    }
    return vecAdded;
  }();
  SetColour(WantsColour("auto"));  // until --color says otherwise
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
    if (context.m_bQuiet) StandardOutput().Discard();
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
  } catch (const std::bad_alloc&) {
    // Whatever was found so far is not the whole result: no verdict.
    std::fputs("velline: out of memory\n", stderr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velline: unexpected error: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "velline: unexpected error\n");
  }
  return c_nExitError;
}
