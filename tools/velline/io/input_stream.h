// Reading the tool's inputs as their bytes arrive: a file, or standard
// input (which may be a pipe fed slowly, such as `tail -f`). Every
// subcommand that reads a stream of messages, rows or lines builds on it,
// so that nothing waits for the end of its input and memory stays flat.
#ifndef VELLINE_TOOLS_IO_INPUT_STREAM_H_
#define VELLINE_TOOLS_IO_INPUT_STREAM_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CInputStream {
 public:
  // Opens `strName` for reading bytes, "-" meaning standard input (in
  // binary mode on Windows too). Afterwards check IsOpen().
  explicit CInputStream(const std::string& strName);
  // Opens the file `strName` for reading the `nLength` bytes from byte
  // `nOffset` on.
  CInputStream(const std::string& strName, unsigned long long nOffset, unsigned long long nLength);
  ~CInputStream();
  CInputStream(const CInputStream&) = delete;
  CInputStream& operator=(const CInputStream&) = delete;

  // False when the source could not be opened; Error() says why.
  bool IsOpen() const { return m_nDescriptor >= 0; }
  // "does not exist", "is a directory", "cannot be read: <the system's
  // reason>", or empty.
  const std::string& Error() const { return m_strError; }
  // The name for messages: the file name, or "<stdin>".
  const std::string& Name() const { return m_strName; }

  // Reads what has arrived, at most `nMax` bytes into `pBuffer`, waiting
  // until at least one byte is there. Returns 0 at the end of the input,
  // and after a read error, which Error() then holds. Before a read of a
  // pipe or a terminal that would wait, the tool's standard output is
  // flushed, so that a reader of a live feed sees each message at once and
  // one of a fast pipe gets full buffers.
  std::size_t Read(char* pBuffer, std::size_t nMax);

  // The number of bytes read so far.
  unsigned long long BytesRead() const { return m_nBytesRead; }

  // True for a regular file (not a pipe, a terminal or a device), whose
  // Size() is known.
  bool IsRegularFile() const;
  unsigned long long Size() const;

 private:
  std::string m_strName;
  std::string m_strError;
  int m_nDescriptor = -1;
  bool m_bOwned = false;
  unsigned long long m_nBytesRead = 0;
  unsigned long long m_nLeft = ~0ull;  // the bytes that may still be read
  bool m_bMayWait = false;             // not a regular file: a read may wait
};

// Why the file `strPath` cannot be opened for reading, without opening
// what is no regular file (a FIFO would wait for a writer): "does not
// exist", "is a directory", "is not a regular file" or Error() of an open.
std::string CannotOpenReason(const std::string& strPath);

// Calls `fnLine` for each line of `stream` as soon as it is complete: its
// bytes without the line feed (a CR before it is kept), and whether a line
// feed ended it (false only for a last line without one). Lines of any
// length are handed on whole. Returns false after a read error.
bool ForEachLine(CInputStream& stream,
                 const std::function<void(std::string_view line, bool bHasEnd)>& fnLine);

// As above, but of each line only its first `nKeep` bytes are kept and
// handed on, with the line's whole length in `nLength`; the rest is read and
// dropped, so that memory stays bounded whatever the length of a line.
bool ForEachLine(
    CInputStream& stream, std::size_t nKeep,
    const std::function<void(std::string_view line, std::size_t nLength, bool bHasEnd)>& fnLine);

#endif  // VELLINE_TOOLS_IO_INPUT_STREAM_H_
