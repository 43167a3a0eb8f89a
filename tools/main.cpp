// velline: decode, check, look up, validate and sanitize Velline page-feed
// data from the shell, with the VellineUtils library.
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "output.h"
#include "tool_context.h"

void AddDirectoryOption(CLI::App& command, CToolContext& context) {
  // The parse writes straight into `context`, so it must still exist when the command line is
  // parsed.
  command.add_option("--dir", context.m_strDirectory,
                     "The market data directory, which holds appendix_a and appendix_p "
                     "(default: the environment variable VELLINE_MARKET_DATA)");
}

void AddVerboseOption(CLI::App& command, CToolContext& context) {
  command.add_flag("-v,--verbose", context.m_bVerbose,
                   "Show the library's debug lines on standard error too");
}

namespace {

int Run(int argc, char** argv) {
  CToolContext context;
  CLI::App app("Decode, check, look up, validate and sanitize Velline page-feed data.\n"
               "Library log lines go to standard error.",
               "velline");
  app.set_version_flag("--version", "velline " VELLINE_VERSION);
  app.require_subcommand(1);
  const std::vector<std::pair<CLI::App*, CommandRunner>> vecCommands = [&] {
    std::vector<std::pair<CLI::App*, CommandRunner>> vecAdded;
    for (const auto fnAdd : {AddFieldCommand, AddFieldsCommand, AddValidateCommand,
                             AddDecodeCommand, AddCheckCommand, AddSanitizeCommand,
                             AddPartialCommand}) {
      CommandRunner fnRun = fnAdd(app, context);
      // An empty filter returns the subcommands in the order they were added, so back() is the one
      // that fnAdd has just created. Each fnAdd must therefore add its subcommand directly to
      // `app`.
      vecAdded.emplace_back(app.get_subcommands({}).back(), std::move(fnRun));
    }
    return vecAdded;
  }();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version requests also arrive as ParseError; exit prints their text and returns 0.
    // Its various nonzero codes all become c_nExitError.
    const int nStatus = app.exit(error) == 0 ? c_nExitOk : c_nExitError;
    FinishOutput();
    return nStatus;
  }
  // Comes after the parse, when the options already stand in `context`.
  context.RouteLibraryLog();
  int nStatus = c_nExitOk;
  try {
    for (const auto& command : vecCommands) {
      // require_subcommand(1) lets exactly one subcommand through, so one runner sets the status.
      if (command.first->parsed()) nStatus = command.second();
    }
  } catch (const CToolError& error) {
    FinishOutput();
    std::fprintf(stderr, "velline: %s\n", error.what());
    return c_nExitError;
  }
  FinishOutput();
  // A reported input error outranks the runner's status, even c_nExitOk.
  return context.HadInputError() ? c_nExitError : nStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Exceptions that Run does not handle become an error status here instead of terminating the
  // program.
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velline: unexpected error: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "velline: unexpected error\n");
  }
  return c_nExitError;
}
