// The help of the whole tool laid out for help2man, which makes the manual
// page velline.1 from it at build time (velline --help-man, a hidden flag).
#ifndef VELLINE_TOOLS_CLI_MANUAL_HELP_H_
#define VELLINE_TOOLS_CLI_MANUAL_HELP_H_

#include <string>

#include <CLI/CLI.hpp>

// The tool's description, usage and options, `szGlobalOptions`, a section
// with every subcommand's usage, description and options, and a section of
// `szExitStatus` ("Exit status:" and a line per status), in the texts of the
// ordinary help.
std::string ManualHelp(const CLI::App& app, const char* szGlobalOptions, const char* szExitStatus);

#endif  // VELLINE_TOOLS_CLI_MANUAL_HELP_H_
