/*
 * Reads a file, a part of one or standard input through a plain descriptor, and cuts what it reads
 * into lines. A constructor leaves either an open descriptor or a reason in m_strError; from then
 * on Read() alone moves the data, counting m_nBytesRead up and m_nLeft down. Read() returns 0 for
 * both the end and a failure, so ForEachLine() looks at Error() after its loop to tell them apart.
 */
#include "io/input_stream.h"

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include "io/output.h"

namespace {

int OpenForReading(const std::string& strName) {
#if defined(_WIN32)
  // Without _O_BINARY, Windows would turn CR LF into LF and take a Ctrl-Z for the end.
  return _open(strName.c_str(), _O_RDONLY | _O_BINARY);
#else
  return open(strName.c_str(), O_RDONLY);
#endif
}

long long ReadSome(int nDescriptor, char* pBuffer, std::size_t nMax) {
#if defined(_WIN32)
  // _read() returns an int, so a request is cut to 1 GiB; the caller gets fewer bytes, as from any
  // short read.
  const unsigned nChunk = nMax > (1u << 30) ? (1u << 30) : static_cast<unsigned>(nMax);
  return _read(nDescriptor, pBuffer, nChunk);
#else
  return read(nDescriptor, pBuffer, nMax);
#endif
}

bool SeekTo(int nDescriptor, unsigned long long nOffset) {
#if defined(_WIN32)
  return _lseeki64(nDescriptor, static_cast<long long>(nOffset), SEEK_SET) >= 0;
#else
  return lseek(nDescriptor, static_cast<off_t>(nOffset), SEEK_SET) >= 0;
#endif
}

// True when a read of the descriptor would not wait. Where that cannot be
// told (Windows), false: the caller then acts as if it would wait.
bool HasInputReady(int nDescriptor) {
#if defined(_WIN32)
  (void)nDescriptor;
  return false;
#else
  pollfd ready = {nDescriptor, POLLIN, 0};
  // A hangup or an error counts as ready too, since a read then returns at once.
  return poll(&ready, 1, 0) > 0;
#endif
}

}  // namespace

CInputStream::CInputStream(const std::string& strName, unsigned long long nOffset,
                           unsigned long long nLength)
    : CInputStream(strName) {
  // Set after the plain constructor has opened the file. If the seek fails the descriptor stays
  // open, so IsOpen() is still true and callers learn of it from Error(); m_nLeft of 0 makes
  // Read() return nothing.
  m_nLeft = nLength;
  if (IsOpen() && !SeekTo(m_nDescriptor, nOffset)) {
    m_strError = std::string("cannot be read: ") + std::strerror(errno);
    m_nLeft = 0;
  }
}

bool CInputStream::IsRegularFile() const {
  if (m_nDescriptor < 0) return false;
  struct stat status;
  return fstat(m_nDescriptor, &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG;
}

unsigned long long CInputStream::Size() const {
  struct stat status;
  if (m_nDescriptor < 0 || fstat(m_nDescriptor, &status) != 0) return 0;
  return static_cast<unsigned long long>(status.st_size);
}

CInputStream::CInputStream(const std::string& strName)
    : m_strName(strName == "-" ? "<stdin>" : strName) {
  if (strName == "-") {
#if defined(_WIN32)
    _setmode(0, _O_BINARY);
#endif
    // m_bOwned stays false, so the destructor leaves standard input open.
    m_nDescriptor = 0;
    m_bMayWait = !IsRegularFile();
    return;
  }
  std::error_code error;
  // Checked first because on POSIX systems a directory can be opened for reading and only the read
  // fails.
  if (std::filesystem::is_directory(strName, error)) {
    m_strError = "is a directory";
    return;
  }
  m_nDescriptor = OpenForReading(strName);
  if (m_nDescriptor < 0) {
    // Saved before exists(), whose own system calls may change errno.
    const int nError = errno;
    m_strError = std::filesystem::exists(strName, error)
                     ? std::string("cannot be read: ") + std::strerror(nError)
                     : "does not exist";
    return;
  }
  m_bOwned = true;
  m_bMayWait = !IsRegularFile();
}

CInputStream::~CInputStream() {
  if (!m_bOwned) return;
#if defined(_WIN32)
  _close(m_nDescriptor);
#else
  close(m_nDescriptor);
#endif
}

std::size_t CInputStream::Read(char* pBuffer, std::size_t nMax) {
  if (m_nDescriptor < 0) return 0;
  // A range that is used up looks like the end of the input: nMax becomes 0 and the descriptor is
  // not touched.
  if (m_nLeft < nMax) nMax = static_cast<std::size_t>(m_nLeft);
  if (nMax == 0) return 0;
  // Output waits in its buffer while more input is there to be read; before
  // a read that would wait (a live feed), what is done is written out.
  if (m_bMayWait && !HasInputReady(m_nDescriptor)) StandardOutput().Flush();
  for (;;) {
    const long long nRead = ReadSome(m_nDescriptor, pBuffer, nMax);
    if (nRead >= 0) {
      m_nBytesRead += static_cast<unsigned long long>(nRead);
      m_nLeft -= static_cast<unsigned long long>(nRead);
      return static_cast<std::size_t>(nRead);
    }
    // A signal interrupted the read before any byte arrived; that is neither an end nor an error.
    if (errno == EINTR) continue;
    m_strError = std::string("cannot be read: ") + std::strerror(errno);
    return 0;
  }
}

namespace {

// Adds `nSize` bytes to a line of which at most `nKeep` bytes are kept.
void AddToLine(std::string& strKept, std::size_t& nLength, const char* pData, std::size_t nSize,
               std::size_t nKeep) {
  if (strKept.size() < nKeep) strKept.append(pData, std::min(nSize, nKeep - strKept.size()));
  nLength += nSize;
}

}  // namespace

std::string CannotOpenReason(const std::string& strPath) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(strPath, error);
  if (!std::filesystem::exists(status)) return "does not exist";
  if (std::filesystem::is_directory(status)) return "is a directory";
  if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
  return CInputStream(strPath).Error();
}

bool ForEachLine(
    CInputStream& stream, std::size_t nKeep,
    const std::function<void(std::string_view line, std::size_t nLength, bool bHasEnd)>& fnLine) {
  std::string strPending;
  std::size_t nPendingLength = 0;
  char achChunk[64 * 1024];
  for (std::size_t nRead; (nRead = stream.Read(achChunk, sizeof achChunk)) > 0;) {
    std::string_view chunk(achChunk, nRead);
    for (std::size_t nEnd; (nEnd = chunk.find('\n')) != std::string_view::npos;) {
      // The length is tested, not strPending, which stays empty when nKeep is 0. A line that lies
      // whole in the chunk is handed on uncopied, so its view is valid only during the call.
      if (nPendingLength == 0) {
        fnLine(chunk.substr(0, std::min(nEnd, nKeep)), nEnd, true);
      } else {
        AddToLine(strPending, nPendingLength, chunk.data(), nEnd, nKeep);
        fnLine(strPending, nPendingLength, true);
        strPending.clear();
        nPendingLength = 0;
      }
      chunk.remove_prefix(nEnd + 1);
    }
    AddToLine(strPending, nPendingLength, chunk.data(), chunk.size(), nKeep);
  }
  // After an error the unfinished line is withheld, as its rest is unknown.
  if (!stream.Error().empty()) return false;
  if (nPendingLength != 0) fnLine(strPending, nPendingLength, false);
  return true;
}

bool ForEachLine(CInputStream& stream,
                 const std::function<void(std::string_view line, bool bHasEnd)>& fnLine) {
  return ForEachLine(
      stream, std::string_view::npos,
      [&fnLine](std::string_view line, std::size_t, bool bHasEnd) { fnLine(line, bHasEnd); });
}
