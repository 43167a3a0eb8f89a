/*
 * Hands the named inputs to a callback one after another, so that a source whose open fails does
 * not stop the ones after it.
 */
#include "source_files.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

void ForEachSource(
    CToolContext& context, const std::vector<std::string>& vecSources,
    const std::function<void(const std::string& strName, std::istream& input)>& fnRead) {
  std::vector<std::string> vecNames = vecSources;
  // An empty list becomes the single name "-", so the default needs no branch of its own.
  if (vecNames.empty()) vecNames.push_back("-");
  for (const std::string& strName : vecNames) {
    if (strName == "-") {
#if defined(_WIN32)
      // Text mode on Windows would turn CR LF into LF and take a Ctrl-Z byte as the end of input.
      _setmode(_fileno(stdin), _O_BINARY);
#endif
      fnRead("<stdin>", std::cin);
      continue;
    }
    std::error_code error;
    std::ifstream file;
    if (!std::filesystem::is_directory(strName, error)) file.open(strName, std::ios::binary);
    if (!file) {
      context.ReportInputError(strName + (std::filesystem::exists(strName, error)
                                              ? ": cannot be read"
                                              : ": does not exist"));
      continue;
    }
    fnRead(strName, file);
  }
}
