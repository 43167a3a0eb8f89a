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
#include <unistd.h>
#endif

namespace {

int OpenForReading(const std::string& strName) {
#if defined(_WIN32)
  return _open(strName.c_str(), _O_RDONLY | _O_BINARY);
#else
  return open(strName.c_str(), O_RDONLY);
#endif
}

long long ReadSome(int nDescriptor, char* pBuffer, std::size_t nMax) {
#if defined(_WIN32)
  const unsigned nChunk = nMax > (1u << 30) ? (1u << 30) : static_cast<unsigned>(nMax);
  return _read(nDescriptor, pBuffer, nChunk);
#else
  return read(nDescriptor, pBuffer, nMax);
#endif
}

}  // namespace

CInputStream::CInputStream(const std::string& strName)
    : m_strName(strName == "-" ? "<stdin>" : strName) {
  if (strName == "-") {
#if defined(_WIN32)
    _setmode(0, _O_BINARY);
#endif
    m_nDescriptor = 0;
    return;
  }
  std::error_code error;
  if (std::filesystem::is_directory(strName, error)) {
    m_strError = "is a directory";
    return;
  }
  m_nDescriptor = OpenForReading(strName);
  if (m_nDescriptor < 0) {
    m_strError = std::filesystem::exists(strName, error) ? "cannot be read" : "does not exist";
    return;
  }
  m_bOwned = true;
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
  for (;;) {
    const long long nRead = ReadSome(m_nDescriptor, pBuffer, nMax);
    if (nRead >= 0) {
      m_nBytesRead += static_cast<unsigned long long>(nRead);
      return static_cast<std::size_t>(nRead);
    }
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

bool ForEachLine(CInputStream& stream, std::size_t nKeep,
                 const std::function<void(std::string_view line, std::size_t nLength,
                                          bool bHasEnd)>& fnLine) {
  std::string strPending;
  std::size_t nPendingLength = 0;
  char achChunk[64 * 1024];
  for (std::size_t nRead; (nRead = stream.Read(achChunk, sizeof achChunk)) > 0;) {
    std::string_view chunk(achChunk, nRead);
    for (std::size_t nEnd; (nEnd = chunk.find('\n')) != std::string_view::npos;) {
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
  if (!stream.Error().empty()) return false;
  if (nPendingLength != 0) fnLine(strPending, nPendingLength, false);
  return true;
}

bool ForEachLine(CInputStream& stream,
                 const std::function<void(std::string_view line, bool bHasEnd)>& fnLine) {
  return ForEachLine(stream, std::string_view::npos,
                     [&fnLine](std::string_view line, std::size_t, bool bHasEnd) {
                       fnLine(line, bHasEnd);
                     });
}
