// How a subcommand of the velline tool ends: its exit statuses, and the
// error that ends it at once.
#ifndef VELLINE_TOOLS_CLI_TOOL_ERROR_H_
#define VELLINE_TOOLS_CLI_TOOL_ERROR_H_

#include <stdexcept>

// Exit statuses: a command that found nothing, one that found something (a
// field not held, an invalid value, a problem in an insert), and a usage or
// input error.
constexpr int c_nExitOk = 0;
constexpr int c_nExitFound = 1;
constexpr int c_nExitError = 2;

// A condition that ends the command at once: its text is printed on
// standard error and the tool exits with c_nExitError.
class CToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#endif  // VELLINE_TOOLS_CLI_TOOL_ERROR_H_
