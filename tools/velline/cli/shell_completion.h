// Shell completion scripts for bash and zsh, made from the tool's own
// command table (CLI11 makes none), at build time through the hidden option
// --completion=bash|zsh, and installed with the package.
#ifndef VELLINE_TOOLS_CLI_SHELL_COMPLETION_H_
#define VELLINE_TOOLS_CLI_SHELL_COMPLETION_H_

#include <string>

#include <CLI/CLI.hpp>

// The script for `strShell` ("bash" or "zsh"): the subcommands (and help)
// after velline, and after a subcommand its options, or file names where
// they take none. Empty for another shell.
std::string CompletionScript(const CLI::App& app, const std::string& strShell);

#endif  // VELLINE_TOOLS_CLI_SHELL_COMPLETION_H_
