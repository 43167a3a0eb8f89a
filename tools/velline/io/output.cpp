/*
 * Collects output in a fixed buffer and passes it on, when full or flushed, to a descriptor or a
 * sink object. Every path out of the buffer ends in WriteOut, which drops the bytes, hands them to
 * the sink or writes them, ending the process through FailOutput on an error. StandardOutput and
 * WriteErrorLine check thread-local pointers first, so a CThreadOutput diverts just its own
 * thread. A successful run ends with FinishOutput, which empties this buffer and then the C
 * library's.
 */
#include "io/output.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The status a shell gives a process ended by SIGPIPE.
constexpr int c_nClosedPipeStatus = 128 + 13;
constexpr int c_nWriteFailedStatus = 2;

bool IsTerminalDescriptor(int nDescriptor) {
#if defined(_WIN32)
  return _isatty(nDescriptor) != 0;
#else
  return isatty(nDescriptor) != 0;
#endif
}

bool IsPipeOrTerminal(int nDescriptor) {
#if defined(_WIN32)
  struct _stat64 status;
  if (_fstat64(nDescriptor, &status) != 0) return false;
  return (status.st_mode & _S_IFIFO) != 0 || IsTerminalDescriptor(nDescriptor);
#else
  struct stat status;
  // A closed descriptor counts as not interactive here; its error is reported at the first write.
  if (fstat(nDescriptor, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || IsTerminalDescriptor(nDescriptor);
#endif
}

// One call of the system's write; the count written, or -1 with errno set.
long long WriteSome(int nDescriptor, const char* pData, std::size_t nLength) {
#if defined(_WIN32)
  // _write returns an int, so at most 1 GiB a call keeps the count positive; WriteOut loops for
  // the rest.
  const unsigned nChunk = nLength > (1u << 30) ? (1u << 30) : static_cast<unsigned>(nLength);
  return _write(nDescriptor, pData, nChunk);
#else
  return ::write(nDescriptor, pData, nLength);
#endif
}

}  // namespace

[[noreturn]] void FailOutput(int nError) {
#if defined(SIGPIPE)
  if (nError == EPIPE) {
    // Ends as if SIGPIPE had not been ignored: the reader has gone.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
#endif
  // Reached where SIGPIPE does not exist, or where the raise returned because the signal is
  // blocked.
  if (nError == EPIPE) std::_Exit(c_nClosedPipeStatus);
  std::fprintf(stderr, "velline: cannot write the output: %s\n", std::strerror(nError));
  std::fflush(stderr);
  std::_Exit(c_nWriteFailedStatus);
}

COutput::COutput(int nDescriptor)
    : m_nDescriptor(nDescriptor),
      m_bInteractive(IsPipeOrTerminal(nDescriptor)),
      m_bTerminal(IsTerminalDescriptor(nDescriptor)) {}

void COutput::UseBinary() {
#if defined(_WIN32)
  _setmode(m_nDescriptor, _O_BINARY);
#endif
}

void COutput::Flush() {
  // The count is cleared first, so bytes are not sent twice if the sink throws. An empty buffer
  // still gives the sink an empty view.
  const std::size_t nUsed = m_nUsed;
  m_nUsed = 0;
  WriteOut(m_achBuffer, nUsed);
}

COutput& COutput::WriteDecimal(unsigned long long nValue) {
  // Twenty digits hold the largest 64-bit value, 18446744073709551615. Digits fill from the back:
  // 42 puts '2' at 19 and '4' at 18, leaving nStart 18 and two to copy. The do loop gives 0 its
  // one digit.
  char achDigits[20];
  std::size_t nStart = sizeof achDigits;
  do {
    achDigits[--nStart] = static_cast<char>('0' + nValue % 10);
    nValue /= 10;
  } while (nValue != 0);
  const std::size_t nDigits = sizeof achDigits - nStart;
  std::memcpy(Room(nDigits), achDigits + nStart, nDigits);
  Commit(nDigits);
  return *this;
}

// Flushing first keeps the order. A shorter piece then fits the empty buffer, so Write cannot come
// back here; one of 64 KiB or more skips the copy.
void COutput::WriteLarge(std::string_view bytes) {
  Flush();
  if (bytes.size() < sizeof m_achBuffer) {
    Write(bytes);
  } else {
    WriteOut(bytes.data(), bytes.size());
  }
}

COutput::COutput(COutputSink& sink)
    : m_nDescriptor(-1), m_bInteractive(false), m_bTerminal(false), m_pSink(&sink) {}

void COutput::WriteOut(const char* pData, std::size_t nLength) {
  if (m_bDiscard) return;
  if (m_pSink) {
    m_pSink->TakeOutput(std::string_view(pData, nLength));
    return;
  }
  // A write may take just part of the bytes, so the loop goes on from where it stopped; an
  // interrupted one is repeated.
  while (nLength > 0) {
    const long long nWritten = WriteSome(m_nDescriptor, pData, nLength);
    if (nWritten < 0) {
      if (errno == EINTR) continue;
      FailOutput(errno);
    }
    // A write that takes nothing would repeat for ever; the device is full.
    if (nWritten == 0) FailOutput(ENOSPC);
    pData += nWritten;
    nLength -= static_cast<std::size_t>(nWritten);
  }
}

namespace {

// Shared by all threads without a lock, so set it before other threads ask for codes.
bool g_bColour = false;

}  // namespace

void SetColour(bool bOn) { g_bColour = bOn; }

const char* ColourCode(EColour eColour) {
  if (!g_bColour) return "";
  switch (eColour) {
    case EColour::ePlace:
      return "\x1b[1m";
    case EColour::eProblem:
      return "\x1b[31m";
    case EColour::eEnd:
      return "\x1b[0m";
  }
  return "";
}

// "always" wins even over NO_COLOR, and an empty NO_COLOR counts as unset. Any value but "always"
// and "never" is treated as "auto".
bool WantsColour(const std::string& strWhen) {
  if (strWhen == "always") return true;
  if (strWhen == "never") return false;
  const char* szNoColour = std::getenv("NO_COLOR");
  return (!szNoColour || !*szNoColour) && IsTerminalDescriptor(1);
}

const std::vector<std::string>& ColourWhens() {
  static const std::vector<std::string> s_vecWhens = {"auto", "always", "never"};
  return s_vecWhens;
}

namespace {

thread_local COutput* t_pRedirected = nullptr;
thread_local COutputSink* t_pErrorSink = nullptr;

}  // namespace

COutput& StandardOutput() {
  if (t_pRedirected) return *t_pRedirected;
  static COutput output(1);
  return output;
}

// The pointers are thread-local, so the object must be destroyed on the thread that made it.
CThreadOutput::CThreadOutput(COutputSink& sink) : m_output(sink) {
  t_pRedirected = &m_output;
  t_pErrorSink = &sink;
}

CThreadOutput::~CThreadOutput() {
  t_pRedirected = nullptr;
  t_pErrorSink = nullptr;
}

void WriteErrorLine(const std::string& strLine) {
  if (t_pErrorSink) {
    t_pErrorSink->TakeErrorLine(strLine);
    return;
  }
  std::fprintf(stderr, "%s\n", strLine.c_str());
}

void FinishOutput() {
  StandardOutput().Flush();
  // Clears a stale error number: ferror may report an earlier failure whose errno is gone, and EIO
  // then stands in.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) FailOutput(errno ? errno : EIO);
}
