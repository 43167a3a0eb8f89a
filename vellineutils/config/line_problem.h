// Internal: what a derived class says of a line it cannot read, for the
// account of the reading (CConfigurationReading) when its ParseLine raises.
#ifndef VELLINEUTILS_CONFIG_LINE_PROBLEM_H_
#define VELLINEUTILS_CONFIG_LINE_PROBLEM_H_

#include <string>

class CMarketDataConfigurationFile;

namespace vu_config {

// Names, in words, the problem of the line of `file` being read, right
// before ParseLine raises for it; the account then shows these words in
// place of the error's own text.
void NoteLineProblem(const CMarketDataConfigurationFile& file, const std::string& strProblem);

}  // namespace vu_config

#endif  // VELLINEUTILS_CONFIG_LINE_PROBLEM_H_
