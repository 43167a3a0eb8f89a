// The options that several subcommands share (commands.h).
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "commands/commands.h"

// Looks up one of a command's options by name and adds options that subcommands declare alike.
CLI::Option* FindOption(CLI::App& command, const std::string& strName) {
  for (CLI::Option* pOption : command.get_options()) {
    if (pOption->check_name(strName)) return pOption;
  }
  return nullptr;
}

// The empty group name keeps CLI11 from listing the option in the help.
void AddAfterDashesOption(CLI::App& command, std::vector<std::string>& vecArgs) {
  command.add_option(c_szAfterDashesOption, vecArgs)->group("");
}

void AddInOrderInputOptions(CLI::App& command, CInputOptions& options, const char* szJsonHelp) {
  AddInputOptions(command, options, szJsonHelp);
  command.remove_option(FindOption(command, "--jobs"));
}

void AddRecordOption(CLI::App& command, std::vector<std::string>& vecPatterns) {
  // With extra arguments off, each --record takes one pattern; otherwise the list would also
  // swallow the arguments that follow it.
  command
      .add_option("--record", vecPatterns,
                  "Only the records whose name matches GLOB ('*' any bytes, '?' one byte, "
                  "'[A-Z]' one of a set); may be given more than once")
      ->option_text("GLOB")
      ->allow_extra_args(false);
}
