// The inputs that a subcommand reads line by line, in turn: files, or
// standard input for "-" or when none is named.
#ifndef VELLINE_TOOLS_CLI_SOURCE_FILES_H_
#define VELLINE_TOOLS_CLI_SOURCE_FILES_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/tool_context.h"

// Calls `fnLine` for each line of each of `vecSources` as soon as it has
// arrived: the source's name for messages ("<stdin>" for standard input),
// the line's number from 1, its bytes without the line feed (a CR before it
// is kept) and whether a line feed ended it. A source that cannot be opened
// or read is reported through `context`.
void ForEachSourceLine(CToolContext& context, const std::vector<std::string>& vecSources,
                       const std::function<void(const std::string& strSource, std::size_t nLine,
                                                std::string_view line, bool bHasEnd)>& fnLine);

// As above, keeping only the first `nKeep` bytes of each line (see
// ForEachLine of input_stream.h); `nLength` is the line's whole length.
void ForEachSourceLine(
    CToolContext& context, const std::vector<std::string>& vecSources, std::size_t nKeep,
    const std::function<void(const std::string& strSource, std::size_t nLine, std::string_view line,
                             std::size_t nLength, bool bHasEnd)>& fnLine);

#endif  // VELLINE_TOOLS_CLI_SOURCE_FILES_H_
