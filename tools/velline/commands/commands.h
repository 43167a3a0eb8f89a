// The subcommands of the velline tool. Each Add function adds its
// subcommand to the application and returns the function that runs it once
// the command line is parsed; that function returns the exit status.
#ifndef VELLINE_TOOLS_COMMANDS_COMMANDS_H_
#define VELLINE_TOOLS_COMMANDS_COMMANDS_H_

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/tool_context.h"
#include "messages/message_input.h"

typedef std::function<int()> CommandRunner;

// Every subcommand takes --dir DIR, -v/--verbose and -q/--quiet, stored in
// the context; the tool adds them after the subcommand's own options.

// The option of `command` that `strName` names, or null. CLI11's own
// lookup allocates where no exception may pass (running out of memory there
// would end the process); this one lets std::bad_alloc through.
CLI::Option* FindOption(CLI::App& command, const std::string& strName);
// AddInputOptions without -j, for a subcommand that reads its input in
// order on one thread (a replay, one summary of everything).
void AddInOrderInputOptions(CLI::App& command, CInputOptions& options, const char* szJsonHelp);
// --record GLOB, repeatable, into `vecPatterns` (see record_selection.h).
void AddRecordOption(CLI::App& command, std::vector<std::string>& vecPatterns);

// The hidden option that takes the arguments after "--" for a subcommand
// whose positional arguments may begin with '-': the tool's command line
// passes each of them to it (CLI11 reads "--" as the end of the whole
// command line's options, and refuses what follows within a subcommand).
constexpr const char* c_szAfterDashesOption = "--after-dashes";
void AddAfterDashesOption(CLI::App& command, std::vector<std::string>& vecArgs);

CommandRunner AddFieldCommand(CLI::App& app, CToolContext& context);
CommandRunner AddFieldsCommand(CLI::App& app, CToolContext& context);
CommandRunner AddPartialCommand(CLI::App& app, CToolContext& context);
CommandRunner AddValidateCommand(CLI::App& app, CToolContext& context);
CommandRunner AddDecodeCommand(CLI::App& app, CToolContext& context);
CommandRunner AddCheckCommand(CLI::App& app, CToolContext& context);
CommandRunner AddSanitizeCommand(CLI::App& app, CToolContext& context);
CommandRunner AddLintCommand(CLI::App& app, CToolContext& context);
CommandRunner AddEncodeCommand(CLI::App& app, CToolContext& context);
CommandRunner AddPageUpdateCommand(CLI::App& app, CToolContext& context);
CommandRunner AddStatsCommand(CLI::App& app, CToolContext& context);
CommandRunner AddPagesCommand(CLI::App& app, CToolContext& context);
CommandRunner AddRecordsCommand(CLI::App& app, CToolContext& context);
// Built where cpp-httplib is found (VELLINE_LIVE_VIEW).
CommandRunner AddWatchCommand(CLI::App& app, CToolContext& context);

#endif  // VELLINE_TOOLS_COMMANDS_COMMANDS_H_
