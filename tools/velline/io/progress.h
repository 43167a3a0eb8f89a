// Progress of a long run, shown on standard error when that is a terminal:
// one line, rewritten in place, with the bytes and messages so far and the
// rate. Nothing appears in the first second, and the line is wiped at the
// end, so that a short run and a run whose standard error is a file or a
// pipe look as if there were no progress at all.
#ifndef VELLINE_TOOLS_IO_PROGRESS_H_
#define VELLINE_TOOLS_IO_PROGRESS_H_

#include <cstddef>
#include <functional>
#include <string>

class CProgress {
 public:
  // Seconds from a fixed start, and where the line's text goes.
  typedef std::function<double()> Clock;
  typedef std::function<void(const std::string& strText)> Sink;

  // Shows nothing when `bWanted` is false (-q) or standard error is no
  // terminal; otherwise writes to standard error by the steady clock.
  explicit CProgress(bool bWanted);
  // Always shows, by `fnClock`, into `fnSink`.
  CProgress(Clock fnClock, Sink fnSink);
  // Wipes the line if one is shown.
  ~CProgress();
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;

  // Counts one more message; `nBytes` is the input read so far. Cheap: the
  // clock is read only every few messages.
  void Update(unsigned long long nBytes, std::size_t nMessages) {
    if (m_fnSink && (++m_nCalls & 0xFF) == 0) Show(nBytes, nMessages);
  }
  // Wipes the line, before other text goes to standard error; the next
  // update writes it again.
  void Clear();

  // The text of the line, such as "12.5 MB, 100000 messages, 41.7 MB/s".
  static std::string Text(unsigned long long nBytes, std::size_t nMessages, double dSeconds);

 private:
  void Show(unsigned long long nBytes, std::size_t nMessages);

  Clock m_fnClock;
  Sink m_fnSink;
  double m_dStart = 0;
  double m_dLastShown = 0;
  std::size_t m_nCalls = 0;
  std::size_t m_nShownLength = 0;
};

#endif  // VELLINE_TOOLS_IO_PROGRESS_H_
