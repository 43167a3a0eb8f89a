#include "cli/config_lines.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace {

// While it exists, the library's log goes nowhere but its error lines are
// counted, and the configuration files constructed read nothing from the
// market data directory: their names lead through the file being judged
// ("appendix_a/-"), which no system opens while that file is a file. The
// tool reads only the default names, which are restored afterwards.
class CLineProbes {
 public:
  explicit CLineProbes(const CToolContext& context) : m_context(context) {
    CAppendixA::UseCustomFileName("appendix_a/-");
    CAppendixP::UseCustomFileName("appendix_p/-");
    norv::SetLogSink([this](norv::ELogLevel eLevel, const std::string&) {
      if (eLevel == norv::ELogLevel::eError) ++m_nErrors;
    });
  }
  ~CLineProbes() {
    CAppendixA::UseCustomFileName("appendix_a");
    CAppendixP::UseCustomFileName("appendix_p");
    m_context.RouteLibraryLog();
  }
  CLineProbes(const CLineProbes&) = delete;
  CLineProbes& operator=(const CLineProbes&) = delete;

  std::size_t Errors() const { return m_nErrors; }

 private:
  const CToolContext& m_context;
  std::size_t m_nErrors = 0;
};

// Reads the lines of `strPath` as the library does when it opens the file:
// empty lines are counted but not handed on. False when it cannot be opened.
bool ForEachLine(const std::string& strPath,
                 const std::function<void(std::size_t, const std::string&)>& fnLine) {
  // A directory does not open, and a FIFO or a device is not waited for.
  std::error_code error;
  if (!std::filesystem::is_regular_file(strPath, error)) return false;
  std::ifstream file(strPath, std::ios::binary);
  if (!file) return false;
  std::string strLine;
  for (std::size_t nLine = 1; std::getline(file, strLine); ++nLine) {
    if (!file.eof() && !strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (!strLine.empty()) fnLine(nLine, strLine);
  }
  return true;
}

// Fills the token members of `line` with the pieces the dictionary cuts.
void CutTokens(CDictionaryLine& line) {
  const CAppendixA::LinePieces pieces = CAppendixA::CutLine(line.m_strText);
  line.m_strFidToken.assign(pieces.svFid);
  line.m_strTypeToken.assign(pieces.svType);
}

void JudgeDictionaryLine(CDictionaryLine& line) {
  CutTokens(line);
  if (line.m_strText[0] == '!') return;
  CAppendixA probe;
  std::istringstream stream(line.m_strText);
  try {
    if (!probe.ParseFile(stream)) throw CToolError("the library refused to read a line");
  } catch (const std::logic_error&) {
    line.m_eKind = CDictionaryLine::eUnreadable;
    line.m_strProblem = CMarketDataConfigurationFile::GetLastReadingOnThisThread().GetLineProblem();
    return;
  }
  if (probe.begin() == probe.end()) {
    line.m_eKind = CDictionaryLine::eDropped;
    return;
  }
  line.m_eKind = CDictionaryLine::eDefinition;
  line.m_item = *probe.begin()->second;
}

}  // namespace

bool ForEachDictionaryLine(const CToolContext& context, const std::string& strPath,
                           const std::function<void(const CDictionaryLine&)>& fnLine) {
  CLineProbes probes(context);
  return ForEachLine(strPath, [&](std::size_t nLine, const std::string& strText) {
    CDictionaryLine line;
    line.m_nLine = nLine;
    line.m_strText = strText;
    JudgeDictionaryLine(line);
    fnLine(line);
  });
}

bool ForEachPartialListLine(const CToolContext& context, const std::string& strPath,
                            const std::function<void(const CPartialListLine&)>& fnLine) {
  CLineProbes probes(context);
  CAppendixP probe;
  return ForEachLine(strPath, [&](std::size_t nLine, const std::string& strText) {
    CPartialListLine line;
    line.m_nLine = nLine;
    line.m_strText = strText;
    const std::size_t nErrorsBefore = probes.Errors();
    std::istringstream stream(strText);
    if (!probe.ParseFile(stream)) throw CToolError("the library refused to read a line");
    if (probes.Errors() != nErrorsBefore) {
      line.m_eKind = CPartialListLine::eIgnored;
    } else if (probe.Begin() != probe.End()) {
      line.m_eKind = CPartialListLine::eName;
      line.m_strName = probe.Begin()->first;
    }
    fnLine(line);
  });
}

std::string UnreadableLineProblem(const CDictionaryLine& line) {
  return line.m_strProblem + "; the dictionary cannot be read";
}
