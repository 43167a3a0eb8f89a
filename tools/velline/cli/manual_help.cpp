#include "cli/manual_help.h"

#include <sstream>

namespace {

// True for the help flags, which every subcommand has and the page need
// not repeat.
bool IsHelpFlag(const CLI::Option& option) {
  return option.check_lname("help") || option.check_lname("help-all");
}

// One subcommand: its name and description as a paragraph, its usage, and
// its positionals and options as a list.
std::string CommandSection(const CLI::Formatter& formatter, const CLI::App& command) {
  std::ostringstream out;
  out << command.get_name() << ":\n" << command.get_description() << ".\n\n";
  out << formatter.make_usage(&command, "velline " + command.get_name());
  for (const bool bPositional : {true, false}) {
    for (const CLI::Option* pOption : command.get_options()) {
      if (pOption->nonpositional() == bPositional || pOption->get_group().empty() ||
          IsHelpFlag(*pOption)) {
        continue;
      }
      out << formatter.make_option(pOption, bPositional);
    }
  }
  return out.str() + "\n";
}

}  // namespace

std::string ManualHelp(const CLI::App& app, const char* szGlobalOptions, const char* szExitStatus) {
  const CLI::Formatter formatter;
  std::ostringstream out;
  out << formatter.make_description(&app) << formatter.make_usage(&app, "velline") << "\n";
  out << formatter.make_groups(&app, CLI::AppFormatMode::Normal) << "\n"
      << szGlobalOptions << "\n\n";
  out << "*Subcommands*\n";
  for (const CLI::App* pCommand : app.get_subcommands({})) {
    out << CommandSection(formatter, *pCommand);
  }
  const std::string strExitStatus = szExitStatus;
  out << "*Exit status*\n" << strExitStatus.substr(strExitStatus.find('\n') + 1) << "\n";
  return out.str();
}
