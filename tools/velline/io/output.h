// The velline tool's standard output: one buffered writer for text and
// bytes that every subcommand writes through.
//
// Contract:
// - Nothing reaches the descriptor before Flush(), EndMessage() on a
//   terminal, a read of input that would wait, or a full buffer. Writes are
//   not reordered.
// - A write that fails ends the process at once: on a closed pipe (EPIPE)
//   quietly, by the SIGPIPE signal (status 141 in a shell; where there is
//   no such signal, exit status 141); on any other error (no space, I/O
//   error, a closed descriptor) with the one line
//   "velline: cannot write the output: <the system's reason>" on standard
//   error and exit status 2. A caller therefore never sees a failed write.
// - Text output is written as given; on Windows its line ends become CR LF
//   unless UseBinary() was called, as for the C library's text streams.
// - The writer is not synchronised: the tool writes from one thread.
#ifndef VELLINE_TOOLS_IO_OUTPUT_H_
#define VELLINE_TOOLS_IO_OUTPUT_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Takes the output of a thread that a CThreadOutput redirects, in order:
// its standard output as each piece leaves the writer's buffer, its error
// lines one at a time. Called on that thread.
class COutputSink {
 public:
  virtual void TakeOutput(std::string_view bytes) = 0;
  // `strLine` without its line feed.
  virtual void TakeErrorLine(const std::string& strLine) = 0;

 protected:
  ~COutputSink() = default;
};

class COutput {
 public:
  // Writes to the open descriptor `nDescriptor`, which it does not close.
  explicit COutput(int nDescriptor);
  // Hands its output to `sink` instead, which must outlive it; never
  // interactive.
  explicit COutput(COutputSink& sink);
  // Does not flush: call Flush() before the end of a successful run.
  ~COutput() = default;
  COutput(const COutput&) = delete;
  COutput& operator=(const COutput&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() > sizeof m_achBuffer - m_nUsed) {
      WriteLarge(bytes);
      return;
    }
    if (!bytes.empty()) std::memcpy(m_achBuffer + m_nUsed, bytes.data(), bytes.size());
    m_nUsed += bytes.size();
  }
  void Put(char ch) {
    if (m_nUsed == sizeof m_achBuffer) Flush();
    m_achBuffer[m_nUsed++] = ch;
  }

  // Room for `nLength` bytes (at most 4096) at the end of the buffer,
  // flushing it first when there is less; Commit(n) then adds the first n
  // bytes written there to the output. For formatting in place.
  char* Room(std::size_t nLength) {
    if (nLength > sizeof m_achBuffer - m_nUsed) Flush();
    return m_achBuffer + m_nUsed;
  }
  void Commit(std::size_t nLength) { m_nUsed += nLength; }

  COutput& operator<<(std::string_view text) {
    Write(text);
    return *this;
  }
  COutput& operator<<(const char* szText) { return *this << std::string_view(szText); }
  COutput& operator<<(const std::string& strText) { return *this << std::string_view(strText); }
  COutput& operator<<(char ch) {
    Put(ch);
    return *this;
  }
  // Integers in decimal.
  template <typename T,
            typename = std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char> &&
                                        !std::is_same_v<T, bool>>>
  COutput& operator<<(T nValue) {
    if constexpr (std::is_signed_v<T>) {
      if (nValue < 0) {
        Put('-');
        return WriteDecimal(0 - static_cast<unsigned long long>(nValue));
      }
    }
    return WriteDecimal(static_cast<unsigned long long>(nValue));
  }

  // Bytes pass unchanged from now on, line ends included (Windows; nothing
  // to do elsewhere). Call before the first write.
  void UseBinary();

  // The end of one unit of output, such as a message's lines: flushed when
  // the output is a terminal, so that a reader sees each unit as soon as it
  // is complete; left in the buffer for a file or a pipe (a read that would
  // wait flushes it, see CInputStream::Read).
  void EndMessage() {
    if (m_bTerminal) Flush();
  }

  // Writes out everything buffered.
  void Flush();

  // Nothing reaches the descriptor from now on (-q): what is written is
  // dropped.
  void Discard() { m_bDiscard = true; }

  // True when the descriptor is a pipe or a terminal.
  bool IsInteractive() const { return m_bInteractive; }
  // True when the output is a terminal.
  bool IsTerminal() const { return m_bTerminal; }

 private:
  COutput& WriteDecimal(unsigned long long nValue);
  void WriteLarge(std::string_view bytes);
  void WriteOut(const char* pData, std::size_t nLength);

  int m_nDescriptor;
  bool m_bInteractive;
  bool m_bTerminal;
  bool m_bDiscard = false;
  COutputSink* m_pSink = nullptr;
  std::size_t m_nUsed = 0;
  char m_achBuffer[64 * 1024];
};

// The tool's standard output, created on first use; on a thread that a
// CThreadOutput redirects, that one's output.
COutput& StandardOutput();

// While one exists, the thread that made it hands its standard output
// (StandardOutput()) and its error lines (WriteErrorLine) to `sink`
// instead, flushed at its end: for a part of the input read on a thread of
// its own, whose output is written later in input order.
class CThreadOutput {
 public:
  explicit CThreadOutput(COutputSink& sink);
  ~CThreadOutput();
  CThreadOutput(const CThreadOutput&) = delete;
  CThreadOutput& operator=(const CThreadOutput&) = delete;
  void Flush() { m_output.Flush(); }

 private:
  COutput m_output;
};

// Colour in text output, as compilers and grep give it: the place of a line
// bold, a problem or a failed decode red. Off unless SetColour() turned it
// on; the escape sequences are empty then.
enum class EColour { ePlace, eProblem, eEnd };
void SetColour(bool bOn);
const char* ColourCode(EColour eColour);
// Whether --color=WHEN (auto, always or never) gives colour: auto only on a
// terminal, and never while the environment variable NO_COLOR is set.
bool WantsColour(const std::string& strWhen);
// The values of --color, for its check and the shell completion.
const std::vector<std::string>& ColourWhens();

// Writes `strLine` and a line feed on standard error, or hands the line to
// the sink of the thread's CThreadOutput.
void WriteErrorLine(const std::string& strLine);

// Flushes StandardOutput() and the C library's standard output (which
// std::cout writes through), failing as above when a write of either failed.
// The last step of a successful run.
void FinishOutput();

// Ends the process as a failed write with the C library's error number
// `nError` does (see COutput). For writes the tool makes other than through
// a COutput.
[[noreturn]] void FailOutput(int nError);

#endif  // VELLINE_TOOLS_IO_OUTPUT_H_
