// The inputs that a subcommand reads in turn: files, or standard input for
// "-" or when none is named.
#ifndef VELLINE_TOOLS_SOURCE_FILES_H_
#define VELLINE_TOOLS_SOURCE_FILES_H_

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "tool_context.h"

// Opens each of `vecSources` in binary mode (standard input too) and calls
// `fnRead` with its name for messages ("<stdin>" for standard input) and
// its stream. A source that does not exist or cannot be read is reported
// through `context` and skipped.
void ForEachSource(
    CToolContext& context, const std::vector<std::string>& vecSources,
    const std::function<void(const std::string& strName, std::istream& input)>& fnRead);

#endif  // VELLINE_TOOLS_SOURCE_FILES_H_
