#include "vellineutils/config/market_data_configuration_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>

#include "vellineutils/config/line_problem.h"
#include "vellineutils/config/reading_accounts.h"
#include "vellineutils/config/refused_reading.h"
#include "vellineutils/norv/log.h"

namespace {

using vu_config::Accounts;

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
    const std::size_t nCr =
        pCr ? static_cast<std::size_t>(static_cast<const char*>(pCr) - pText) : nSize;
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

// The bytes of a line that the reading of a file keeps: one more than the
// limit, so that the line is known to be too long, and one for a CR before
// the LF, which is dropped.
constexpr std::size_t c_nLineBytesKept = CMarketDataConfigurationFile::c_nMaxLineLength + 2;

// Appends `nSize` bytes to `strText`, keeping no more than c_nLineBytesKept
// of each line; `nLength` is the length of the line read so far.
void AppendBounded(std::string& strText, const char* pData, std::size_t nSize,
                   std::size_t& nLength) {
  const char* const pEnd = pData + nSize;
  while (pData < pEnd) {
    const void* pLf = std::memchr(pData, '\n', static_cast<std::size_t>(pEnd - pData));
    const char* const pStop = pLf ? static_cast<const char*>(pLf) : pEnd;
    const std::size_t nPiece = static_cast<std::size_t>(pStop - pData);
    const std::size_t nRoom = nLength < c_nLineBytesKept ? c_nLineBytesKept - nLength : 0;
    strText.append(pData, nPiece < nRoom ? nPiece : nRoom);
    nLength += nPiece;
    if (!pLf) return;
    strText += '\n';
    nLength = 0;
    pData = pStop + 1;
  }
}

// Reads the whole file into `strText`, lines too long cut short. False, with
// errno telling why, when it cannot be read.
bool ReadWholeFile(std::FILE* pFile, std::string& strText) {
  char achChunk[65536];
  std::size_t nLength = 0;
  for (;;) {
    const std::size_t nRead = std::fread(achChunk, 1, sizeof achChunk, pFile);
    AppendBounded(strText, achChunk, nRead, nLength);
    if (nRead < sizeof achChunk) break;
  }
  return !std::ferror(pFile);
}

enum class ELineRead { eLine, eEnd, eTooLong };

// Reads the next line of `stream` (up to a LF, which is consumed, or the end)
// into `strLine`, never more than the limit: of a longer line the rest is
// read past, not kept. eEnd when the stream has no line left or fails.
ELineRead ReadLine(std::istream& stream, std::string& strLine) {
  strLine.clear();
  bool bTooLong = false;
  char achChunk[4096];
  for (;;) {
    stream.getline(achChunk, sizeof achChunk);
    const std::size_t nCount = static_cast<std::size_t>(stream.gcount());
    if (stream.bad()) return bTooLong ? ELineRead::eTooLong : ELineRead::eEnd;
    // Neither flag: the LF came and is counted. Fail alone: the chunk filled
    // before it. Eof: the stream ended.
    const bool bLineFeed = !stream.fail() && !stream.eof();
    const bool bFilled = stream.fail() && !stream.eof();
    if (!bTooLong) strLine.append(achChunk, bLineFeed ? nCount - 1 : nCount);
    if (strLine.size() > CMarketDataConfigurationFile::c_nMaxLineLength) {
      bTooLong = true;
      strLine.clear();
    }
    if (!bFilled) {
      if (bTooLong) return ELineRead::eTooLong;
      return stream.fail() && strLine.empty() ? ELineRead::eEnd : ELineRead::eLine;
    }
    stream.clear(stream.rdstate() & ~std::ios::failbit);
  }
}

std::string SystemReason(int nError) {
  return nError != 0 ? std::generic_category().message(nError) : std::string("read error");
}

// Ends the account of a reading of `file`, also when an error ends the
// reading: it becomes the thread's last.
class CAccountEnd {
 public:
  explicit CAccountEnd(const CMarketDataConfigurationFile& file) : m_file(file) {}
  ~CAccountEnd() {
    try {
      Accounts().KeepOnThread(m_file);
    } catch (...) {
      // Out of memory: the thread's last account stays as it was.
    }
  }
  CAccountEnd(const CAccountEnd&) = delete;
  CAccountEnd& operator=(const CAccountEnd&) = delete;

 private:
  const CMarketDataConfigurationFile& m_file;
};

// What the error being handled says of the line of `file` that raised it:
// the problem noted for it, or the error's own text.
std::string LineProblemOfCurrentError(const CMarketDataConfigurationFile& file) {
  std::string strProblem;
  if (Accounts().TakeNote(file, strProblem)) return strProblem;
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an error of an unknown kind";
  }
}

// Logs a line longer than the limit and counts it in the reading's account.
void LeaveLineOut(const CMarketDataConfigurationFile& file, std::size_t nLine) {
  const std::size_t nLimit = CMarketDataConfigurationFile::c_nMaxLineLength;
  norv::LogErr("Line %Iu of %s file is longer than %Iu bytes.", nLine, file.GetFileName().c_str(),
               nLimit);
  Accounts().Update(file, [&](CConfigurationReading& reading) {
    reading.AddLineLeftOut(
        nLine, "the line is longer than " + std::to_string(nLimit) + " bytes and is left out");
  });
}

}  // namespace

namespace vu_config {

void NoteLineProblem(const CMarketDataConfigurationFile& file, const std::string& strProblem) {
  Accounts().Note(file, strProblem);
}

}  // namespace vu_config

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

CMarketDataConfigurationFile::~CMarketDataConfigurationFile() { Accounts().Erase(*this); }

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

namespace {

std::string NoDirectoryText(const std::string& strFileName) {
  return "No directory specified to read " + strFileName + " from.";
}

// Logs that `file` does not open (or cannot be read); the logged words.
std::string LogUnopened(const CMarketDataConfigurationFile& file, const std::string& strDirectory) {
  norv::LogErr(
      "Failed to open %s file, which contains %s. The process cannot operate without this "
      "file. Please install it in the %s directory.",
      file.GetFileName().c_str(), file.GetDescription().c_str(), strDirectory.c_str());
  return "Failed to open " + file.GetFileName() + " file, which contains " + file.GetDescription() +
         ". The process cannot operate without this file. Please install it in the " +
         strDirectory + " directory.";
}

// Logs that `file` does not open, for the system's reason `nError`, and
// gives the account: the logged words, then the path and the reason.
CConfigurationReading UnopenedFile(const CMarketDataConfigurationFile& file,
                                   const std::string& strPath, const std::string& strDirectory,
                                   int nError, bool bMissing) {
  const std::string strText = LogUnopened(file, strDirectory);
  return CConfigurationReading(
      bMissing ? CConfigurationReading::eMissing : CConfigurationReading::eUnreadable, strPath,
      strText + " (" + strPath + ": " + SystemReason(nError) + ")");
}

// Reads the file at `strPath` into `strText` and closes it. The account of
// a path that names no regular file, or of a file that does not open or
// cannot be read (each logged); otherwise eRead. A file that opens but
// cannot be read (an I/O error) is treated as one that does not open.
CConfigurationReading ReadFileText(const CMarketDataConfigurationFile& file,
                                   const std::string& strPath, const std::string& strDirectory,
                                   std::string& strText) {
  if (IsOtherThanRegularFile(strPath)) {
    norv::LogErr("%s is not a regular file and is not read.", strPath.c_str());
    LogUnopened(file, strDirectory);
    return CConfigurationReading(CConfigurationReading::eNotRegular, strPath,
                                 strPath + " is not a regular file and is not read.");
  }
  FilePtr spFile = OpenForReading(strPath);
  if (!spFile) {
    const int nError = errno;
    return UnopenedFile(file, strPath, strDirectory, nError, nError == ENOENT || nError == ENOTDIR);
  }
  if (!ReadWholeFile(spFile.get(), strText)) {
    return UnopenedFile(file, strPath, strDirectory, errno, false);
  }
  return CConfigurationReading(CConfigurationReading::eRead, strPath, std::string());
}

}  // namespace

bool CMarketDataConfigurationFile::ParseFile() {
  vu_config::CRefusedReading::ThrowIfRefused(*this);
  if (!MayParseFile()) return false;
  const CAccountEnd end(*this);
  if (s_strMarketDataDir.empty()) {
    Accounts().Begin(*this, CConfigurationReading(CConfigurationReading::eNoDirectory,
                                                  GetPathName(), NoDirectoryText(m_strFileName)));
    return false;
  }
  norv::LogDbg("Searching for %s in directory %s", m_strFileName.c_str(),
               s_strMarketDataDir.c_str());
  std::string strText;
  const CConfigurationReading reading =
      ReadFileText(*this, GetPathName(), s_strMarketDataDir, strText);
  Accounts().Begin(*this, reading);
  if (reading.GetOutcome() != CConfigurationReading::eRead) return false;
  DropCrBeforeLf(strText);
  CStringViewBuf buffer(strText);
  std::istream stream(&buffer);
  return DoParseFile(stream);
}

bool CMarketDataConfigurationFile::ParseFile(std::istream& stream) {
  vu_config::CRefusedReading::ThrowIfRefused(*this);
  if (!MayParseFile()) return false;
  const CAccountEnd end(*this);
  Accounts().Begin(*this, CConfigurationReading(CConfigurationReading::eRead, m_strFileName, ""));
  return DoParseFile(stream);
}

CConfigurationReading CMarketDataConfigurationFile::GetLastReading() const {
  return Accounts().Find(*this);
}

CConfigurationReading CMarketDataConfigurationFile::GetLastReadingOnThisThread() {
  return Accounts().OnThisThread();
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
      LeaveLineOut(*this, nLine);
      continue;
    }
    if (strLine.empty()) continue;
    try {
      ParseLine(strLine);
    } catch (...) {
      const std::string strProblem = LineProblemOfCurrentError(*this);
      Accounts().Update(
          *this, [&](CConfigurationReading& reading) { reading.EndAtLine(nLine, strProblem); });
      throw;
    }
  }
}
