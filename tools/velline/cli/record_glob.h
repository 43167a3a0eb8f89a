// Choosing records by name on the command line: --record GLOB, as a shell
// matches file names. '*' stands for any run of bytes, '?' for any one byte,
// '[...]' for one byte of a set ("[A-C]", "[!0-9]" for one not in it), and
// '\' makes the next byte stand for itself. Names are compared byte for byte.
#ifndef VELLINE_TOOLS_CLI_RECORD_GLOB_H_
#define VELLINE_TOOLS_CLI_RECORD_GLOB_H_

#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

// True when `pattern` matches the whole of `name`.
bool GlobMatches(std::string_view pattern, std::string_view name);

// The records chosen: every record when no pattern is given, else those that
// match any of the patterns.
class CRecordSelection {
 public:
  bool Selects(std::string_view name) const;
  std::vector<std::string> m_vecPatterns;
};

// Adds --record GLOB (repeatable) to a subcommand.
void AddRecordOption(CLI::App& command, CRecordSelection& selection);

#endif  // VELLINE_TOOLS_CLI_RECORD_GLOB_H_
