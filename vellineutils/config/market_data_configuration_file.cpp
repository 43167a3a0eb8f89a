#include "vellineutils/config/market_data_configuration_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>

#include "vellineutils/config/refused_reading.h"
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

// Whether `strPath` names something that exists and is no regular file (a
// directory, a FIFO, a device): opening a FIFO or reading a device may never
// end. A path whose kind cannot be learnt is left to the opening to judge.
bool IsOtherThanRegularFile(const std::string& strPath) {
  std::filesystem::file_status status;
  try {
    std::error_code ec;
    status = std::filesystem::status(std::filesystem::path(strPath), ec);
    if (ec == std::errc::not_enough_memory) throw std::bad_alloc();
  } catch (const std::system_error&) {
    return false;
  }
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

typedef std::unique_ptr<std::FILE, int (*)(std::FILE*)> FilePtr;

// Opens the file for reading, unbuffered (it is read in large blocks). A
// failure for want of memory raises std::bad_alloc rather than passing for a
// missing file.
FilePtr OpenForReading(const std::string& strPath) {
  errno = 0;
  FilePtr spFile(std::fopen(strPath.c_str(), "rb"), &std::fclose);
  if (!spFile && errno == ENOMEM) throw std::bad_alloc();
  if (spFile) std::setvbuf(spFile.get(), nullptr, _IONBF, 0);
  return spFile;
}

enum class EFileRead { eRead, eUnreadable, eLineTooLong };

// Counts the lines of the text read so far, to find the first that is longer
// than the limit before anything of the file is parsed.
class CLineLengthCheck {
 public:
  // False once a line is longer than the limit.
  bool Add(const char* pData, std::size_t nSize) {
    const char* const pEnd = pData + nSize;
    while (const void* pLf = std::memchr(pData, '\n', static_cast<std::size_t>(pEnd - pData))) {
      m_nLength += static_cast<std::size_t>(static_cast<const char*>(pLf) - pData);
      if (m_nLength > CMarketDataConfigurationFile::c_nMaxLineLength) return false;
      m_nLength = 0;
      ++m_nLine;
      pData = static_cast<const char*>(pLf) + 1;
    }
    m_nLength += static_cast<std::size_t>(pEnd - pData);
    return m_nLength <= CMarketDataConfigurationFile::c_nMaxLineLength;
  }
  std::size_t Line() const { return m_nLine; }

 private:
  std::size_t m_nLine = 1;
  std::size_t m_nLength = 0;
};

// Reads the whole file into `strText`, stopping at the first line longer
// than the limit (its number goes to `nLongLine`).
EFileRead ReadWholeFile(std::FILE* pFile, std::string& strText, std::size_t& nLongLine) {
  CLineLengthCheck check;
  char achChunk[65536];
  for (;;) {
    const std::size_t nRead = std::fread(achChunk, 1, sizeof achChunk, pFile);
    if (!check.Add(achChunk, nRead)) {
      nLongLine = check.Line();
      return EFileRead::eLineTooLong;
    }
    strText.append(achChunk, nRead);
    if (nRead < sizeof achChunk) break;
  }
  return std::ferror(pFile) ? EFileRead::eUnreadable : EFileRead::eRead;
}

void LogLineTooLong(std::size_t nLine, const std::string& strFileName) {
  norv::LogErr("Line %Iu of %s file is longer than %Iu bytes.", nLine,
               strFileName.c_str(), CMarketDataConfigurationFile::c_nMaxLineLength);
}

enum class ELineRead { eLine, eEnd, eTooLong };

// Reads the next line of `stream` (up to a LF, which is consumed, or the end)
// into `strLine`, never more than the limit: a longer line stops the reading
// there. eEnd when the stream has no line left or fails.
ELineRead ReadLine(std::istream& stream, std::string& strLine) {
  strLine.clear();
  char achChunk[4096];
  for (;;) {
    stream.getline(achChunk, sizeof achChunk);
    const std::size_t nCount = static_cast<std::size_t>(stream.gcount());
    if (stream.bad()) return ELineRead::eEnd;
    // Neither flag: the LF came and is counted. Fail alone: the chunk filled
    // before it. Eof: the stream ended.
    const bool bLineFeed = !stream.fail() && !stream.eof();
    const bool bFilled = stream.fail() && !stream.eof();
    strLine.append(achChunk, bLineFeed ? nCount - 1 : nCount);
    if (strLine.size() > CMarketDataConfigurationFile::c_nMaxLineLength) {
      return ELineRead::eTooLong;
    }
    if (!bFilled) return stream.fail() && strLine.empty() ? ELineRead::eEnd : ELineRead::eLine;
    stream.clear(stream.rdstate() & ~std::ios::failbit);
  }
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
  vu_config::CRefusedReading::ThrowIfRefused(*this);
  if (!MayParseFile()) return false;
  if (s_strMarketDataDir.empty()) return false;
  norv::LogDbg("Searching for %s in directory %s", m_strFileName.c_str(),
               s_strMarketDataDir.c_str());
  const std::string& strPath = GetPathName();
  const bool bOther = IsOtherThanRegularFile(strPath);
  if (bOther) norv::LogErr("%s is not a regular file and is not read.", strPath.c_str());
  FilePtr spFile = bOther ? FilePtr(nullptr, &std::fclose) : OpenForReading(strPath);
  std::string strText;
  std::size_t nLongLine = 0;
  const EFileRead eRead = spFile ? ReadWholeFile(spFile.get(), strText, nLongLine)
                                 : EFileRead::eUnreadable;
  spFile.reset();
  if (eRead == EFileRead::eLineTooLong) {
    LogLineTooLong(nLongLine, m_strFileName);
    return false;
  }
  // A file that opens but cannot be read (an I/O error) is treated as one
  // that does not open: nothing is read from it.
  if (eRead == EFileRead::eUnreadable) {
    norv::LogErr(
        "Failed to open %s file, which contains %s. The process cannot operate without this "
        "file. Please install it in the %s directory.",
        m_strFileName.c_str(), m_strDescription.c_str(), s_strMarketDataDir.c_str());
    return false;
  }
  DropCrBeforeLf(strText);
  CStringViewBuf buffer(strText);
  std::istream stream(&buffer);
  return DoParseFile(stream);
}

bool CMarketDataConfigurationFile::ParseFile(std::istream& stream) {
  vu_config::CRefusedReading::ThrowIfRefused(*this);
  if (!MayParseFile()) return false;
  return DoParseFile(stream);
}

bool CMarketDataConfigurationFile::DoParseFile(std::istream& stream) {
  m_bParsed = true;
  std::string strLine;
  std::size_t nLine = 0;
  for (;;) {
    ++nLine;
    const ELineRead eRead = ReadLine(stream, strLine);
    if (eRead == ELineRead::eEnd) return true;
    if (eRead == ELineRead::eTooLong) {
      LogLineTooLong(nLine, m_strFileName);
      return false;
    }
    if (!strLine.empty()) ParseLine(strLine);
  }
}
