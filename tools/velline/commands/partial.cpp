// velline partial: the fields that may be updated partially.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/field_key.h"
#include "commands/commands.h"
#include "io/output.h"

namespace {

// Copies the names out of the partial list, sorts and prints them one per line; an empty list
// prints nothing and still returns c_nExitOk.
int RunPartial(CToolContext& context) {
  const CAppendixP& partialList = context.PartialList();
  std::vector<std::string> vecNames;
  for (auto it = partialList.Begin(); it != partialList.End(); ++it) vecNames.push_back(it->first);
  // Plain string order would put ROW64_10 before ROW64_2, as '1' sorts below '2'.
  std::sort(vecNames.begin(), vecNames.end(), NaturalLess);
  for (const std::string& strName : vecNames) StandardOutput() << Printable(strName) << "\n";
  return c_nExitOk;
}

}  // namespace

CommandRunner AddPartialCommand(CLI::App& app, CToolContext& context) {
  app.add_subcommand(
      "partial",
      "List the fields that may be updated partially (appendix_p), in natural order (ROW64_2 before ROW64_10)");
  return [&context] { return RunPartial(context); };
}
