#include "vellineutils/config/market_data_configuration_file.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "vellineutils/norv/log.h"

namespace {

#if defined(_WIN32)
const char c_chPathSeparator = '\\';
#else
const char c_chPathSeparator = '/';
#endif

// A read-only stream buffer over a string, so the file's bytes are read once
// and not copied again.
class CStringViewBuf : public std::streambuf {
 public:
  explicit CStringViewBuf(std::string& strText) {
    char* pBegin = &strText[0];
    setg(pBegin, pBegin, pBegin + strText.size());
  }
};

// Drops every CR that stands right before a LF, moving the text between
// CRs in blocks: a file with LF line ends is not touched at all.
void DropCrBeforeLf(std::string& strText) {
  char* const pText = &strText[0];
  const std::size_t nSize = strText.size();
  std::size_t nOut = 0;
  std::size_t i = 0;
  while (i < nSize) {
    const void* pCr = std::memchr(pText + i, '\r', nSize - i);
    const std::size_t nCr = pCr ? static_cast<std::size_t>(static_cast<const char*>(pCr) - pText)
                                : nSize;
    if (nOut != i) std::memmove(pText + nOut, pText + i, nCr - i);
    nOut += nCr - i;
    if (nCr == nSize) break;
    if (nCr + 1 == nSize || pText[nCr + 1] != '\n') pText[nOut++] = '\r';
    i = nCr + 1;
  }
  strText.resize(nOut);
}

// Reads the whole file and drops every CR that stands right before a LF. A
// read error leaves the stream bad rather than raising.
std::string ReadWithoutCrBeforeLf(std::ifstream& file) {
  std::string strText;
  char achChunk[65536];
  while (file.read(achChunk, sizeof achChunk) || file.gcount() > 0) {
    strText.append(achChunk, static_cast<std::size_t>(file.gcount()));
  }
  DropCrBeforeLf(strText);
  return strText;
}

}  // namespace

CMarketDataConfigurationFile::CMarketDataConfigurationFile(const std::string& strFileName,
                                                           const std::string& strDescription,
                                                           bool bAllowReparse)
    : m_strFileName(strFileName),
      m_strDescription(strDescription),
      m_bAllowReparse(bAllowReparse),
      m_bParsed(false) {
  if (s_strMarketDataDir.empty()) {
    norv::LogErr("No directory specified to read %s from.", m_strFileName.c_str());
  }
}

CMarketDataConfigurationFile::~CMarketDataConfigurationFile() = default;

const std::string& CMarketDataConfigurationFile::GetPathName() const {
  m_strPathName = s_strMarketDataDir + m_strFileName;
  return m_strPathName;
}

void CMarketDataConfigurationFile::Setup(const std::string& strDirectory) {
  if (!s_strMarketDataDir.empty()) return;
  s_strMarketDataDir = strDirectory;
  if (!s_strMarketDataDir.empty() && s_strMarketDataDir.back() != c_chPathSeparator) {
    s_strMarketDataDir += c_chPathSeparator;
  }
}

bool CMarketDataConfigurationFile::MayParseFile() {
  if (m_bParsed && !m_bAllowReparse) {
    norv::LogErr("Request to re-parse %s file rejected as only one parse allowed.",
                 m_strFileName.c_str());
    return false;
  }
  return true;
}

bool CMarketDataConfigurationFile::ParseFile() {
  if (!MayParseFile()) return false;
  if (s_strMarketDataDir.empty()) return false;
  norv::LogDbg("Searching for %s in directory %s", m_strFileName.c_str(),
               s_strMarketDataDir.c_str());
  std::ifstream file(GetPathName().c_str(), std::ios::in | std::ios::binary);
  std::string strText;
  if (file.is_open()) strText = ReadWithoutCrBeforeLf(file);
  // A file that opens but cannot be read (a directory, an I/O error) is
  // treated as one that does not open: nothing is read from it.
  if (!file.is_open() || file.bad()) {
    norv::LogErr(
        "Failed to open %s file, which contains %s. The process cannot operate without this "
        "file. Please install it in the %s directory.",
        m_strFileName.c_str(), m_strDescription.c_str(), s_strMarketDataDir.c_str());
    return false;
  }
  file.close();
  CStringViewBuf buffer(strText);
  std::istream stream(&buffer);
  return DoParseFile(stream);
}

bool CMarketDataConfigurationFile::ParseFile(std::istream& stream) {
  if (!MayParseFile()) return false;
  return DoParseFile(stream);
}

bool CMarketDataConfigurationFile::DoParseFile(std::istream& stream) {
  m_bParsed = true;
  std::string strLine;
  while (std::getline(stream, strLine)) {
    if (!strLine.empty()) ParseLine(strLine);
  }
  return true;
}
