/*
 * Reads the sources one after another and hands each line to the callback as it is read. A source
 * that fails is reported through the context and the next one is still read, so callers learn of
 * failures from the context and not from a return value.
 */
#include "cli/source_files.h"

#include "io/input_stream.h"

void ForEachSourceLine(
    CToolContext& context, const std::vector<std::string>& vecSources, std::size_t nKeep,
    const std::function<void(const std::string& strSource, std::size_t nLine, std::string_view line,
                             std::size_t nLength, bool bHasEnd)>& fnLine) {
  std::vector<std::string> vecNames = vecSources;
  if (vecNames.empty()) vecNames.push_back("-");
  for (const std::string& strName : vecNames) {
    CInputStream stream(strName);
    // The count restarts with each source.
    std::size_t nLine = 0;
    // An open failure skips the reading, so either failure gives one report per source.
    if (!stream.IsOpen() ||
        !ForEachLine(stream, nKeep, [&](std::string_view line, std::size_t nLength, bool bHasEnd) {
          fnLine(stream.Name(), ++nLine, line, nLength, bHasEnd);
        })) {
      context.ReportInputError(stream.Name() + ": " + stream.Error());
    }
  }
}

void ForEachSourceLine(CToolContext& context, const std::vector<std::string>& vecSources,
                       const std::function<void(const std::string& strSource, std::size_t nLine,
                                                std::string_view line, bool bHasEnd)>& fnLine) {
  // With npos as the limit no line is cut, so the view is the whole line and its length can be
  // dropped.
  ForEachSourceLine(
      context, vecSources, std::string_view::npos,
      [&fnLine](const std::string& strSource, std::size_t nLine, std::string_view line, std::size_t,
                bool bHasEnd) { fnLine(strSource, nLine, line, bHasEnd); });
}
