#include "messages/message_input.h"

#include <algorithm>
#include <cstring>

#include "io/input_stream.h"
#include "io/progress.h"
#include "vellineutils/feed/insert_format.h"

namespace {

constexpr char c_chFS = static_cast<char>(insert_format::c_chFS);
constexpr char c_chGS = static_cast<char>(insert_format::c_chGS);
using insert_format::c_chRS;
using insert_format::c_chUS;

bool IsHexTextByte(unsigned char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') ||
         IsSpace(static_cast<char>(ch));
}

// Bytes that hold no message: whether there is more than white space, and
// whether they read as hexadecimal text (digits, white space, # comments).
class CStrayBytes {
 public:
  void Add(std::string_view bytes) {
    for (const char ch : bytes) {
      const unsigned char uch = static_cast<unsigned char>(ch);
      if (!IsSpace(ch)) m_bText = true;
      if (m_bInComment) {
        m_bInComment = ch != '\n';
      } else if (ch == '#') {
        m_bInComment = true;
      } else if (!IsHexTextByte(uch)) {
        m_bHexLike = false;
      }
    }
    m_nCount += bytes.size();
  }
  bool HasText() const { return m_bText; }
  bool LooksHex() const { return m_bText && m_bHexLike; }
  std::size_t Count() const { return m_nCount; }
  void Reset() { *this = CStrayBytes(); }

 private:
  bool m_bText = false;
  bool m_bHexLike = true;
  bool m_bInComment = false;
  std::size_t m_nCount = 0;
};

// Cuts one source into messages as its bytes arrive. The buffer holds the
// bytes from the current message's GS (or from the first byte not yet
// looked at) on, so that at most one message and one read are held.
class CMessageReader {
 public:
  CMessageReader(CToolContext& context, const CInputOptions& options, CInputStream& stream,
                 CProgress& progress, std::size_t& nTotalMessages,
                 const std::function<void(const CInsertMessage&)>& fnHandle)
      : m_context(context), m_options(options), m_stream(stream), m_progress(progress),
        m_nTotalMessages(nTotalMessages), m_fnHandle(fnHandle) {
    m_message.m_strSource = stream.Name();
  }

  void Run() {
    std::string strChunk(64 * 1024, '\0');
    for (std::size_t nRead; (nRead = m_stream.Read(&strChunk[0], strChunk.size())) > 0;) {
      if (m_options.m_bHex) {
        m_hex.Feed(std::string_view(strChunk.data(), nRead), m_strBuffer, m_vecFaults);
      } else {
        m_strBuffer.append(strChunk.data(), nRead);
      }
      Cut();
    }
    if (!m_stream.Error().empty()) {
      Report(m_stream.Name() + ": " + m_stream.Error());
    }
    if (m_options.m_bHex) m_hex.Finish(m_vecFaults);
    End();
  }

 private:
  std::size_t BufferEnd() const { return m_nBufferStart + m_strBuffer.size(); }

  // Hands on every message complete in the buffer and drops what is done.
  void Cut() {
    for (;;) {
      if (!m_bSawGS && !FindGS()) break;
      const std::size_t nFrom = std::max(m_nScan, m_nGS + 1) - m_nBufferStart;
      const void* pFS = std::memchr(m_strBuffer.data() + nFrom, c_chFS, m_strBuffer.size() - nFrom);
      if (!pFS) {
        m_nScan = BufferEnd();
        if (BufferEnd() - m_nGS <= c_nLongestMessage) break;
        SkipLongMessage();
        if (m_bSkipping) return;  // the input ended first
        continue;
      }
      const std::size_t nFS =
          m_nBufferStart + (static_cast<const char*>(pFS) - m_strBuffer.data());
      Emit(nFS + 1, true);
    }
    Drop(m_bSawGS ? m_nGS : BufferEnd());
  }

  // Looks for the GS of the next message; the bytes before it are its prefix.
  bool FindGS() {
    const std::size_t nFrom = m_nScan - m_nBufferStart;
    const void* pGS = std::memchr(m_strBuffer.data() + nFrom, c_chGS, m_strBuffer.size() - nFrom);
    const std::size_t nGS =
        pGS ? m_nBufferStart + (static_cast<const char*>(pGS) - m_strBuffer.data()) : BufferEnd();
    m_stray.Add(std::string_view(m_strBuffer).substr(nFrom, nGS - m_nScan));
    m_nScan = nGS;
    if (!pGS) return false;
    m_bSawGS = true;
    m_nGS = nGS;
    return true;
  }

  void Drop(std::size_t nUpTo) {
    if (nUpTo <= m_nBufferStart) return;
    m_strBuffer.erase(0, nUpTo - m_nBufferStart);
    m_nBufferStart = nUpTo;
  }

  // The message from m_nStart up to nEnd, its GS at m_nGS.
  void Emit(std::size_t nEnd, bool bEndsWithFS) {
    CInsertMessage& message = m_message;
    message.m_nNumber = ++m_nMessages;
    message.m_nOffset = m_nStart;
    message.m_nLength = nEnd - m_nStart;
    message.m_nLine = m_options.m_bHex ? m_hex.LineOf(m_nStart) : 0;
    message.m_nBytesOffset = m_nGS;
    message.m_bytes =
        std::string_view(m_strBuffer).substr(m_nGS - m_nBufferStart, nEnd - m_nGS);
    message.m_bEndsWithFS = bEndsWithFS;
    TakeFaults(nEnd, !bEndsWithFS, message.m_vecFaults);
    for (const CHexFault& fault : message.m_vecFaults) ReportFault(Where(message), fault);
    if (!bEndsWithFS) {
      Report(Where(message) + ": truncated: the input ends before the message's FS");
    }
    m_fnHandle(message);
    m_progress.Update(m_stream.BytesRead(), ++m_nTotalMessages);
    StartNext(nEnd);
  }

  void StartNext(std::size_t nStart) {
    m_nStart = nStart;
    m_nScan = nStart;
    m_bSawGS = false;
    m_stray.Reset();
    if (m_options.m_bHex) m_hex.ForgetBefore(nStart);
  }

  // Moves the faults before nEnd (at nEnd too for the end of the input).
  void TakeFaults(std::size_t nEnd, bool bAtEnd, std::vector<CHexFault>& vecTaken) {
    vecTaken.clear();
    std::size_t nTaken = 0;
    while (nTaken < m_vecFaults.size() && (m_vecFaults[nTaken].m_nByteIndex < nEnd ||
                                           (bAtEnd && m_vecFaults[nTaken].m_nByteIndex == nEnd))) {
      vecTaken.push_back(std::move(m_vecFaults[nTaken++]));
    }
    m_vecFaults.erase(m_vecFaults.begin(), m_vecFaults.begin() + nTaken);
  }

  // An input error, on a line of its own even while progress is shown.
  void Report(const std::string& strText) {
    m_progress.Clear();
    m_context.ReportInputError(strText);
  }

  void ReportFault(const std::string& strWhere, const CHexFault& fault) {
    Report(strWhere + ": " + fault.m_strWhat + " at line " +
                               std::to_string(fault.m_nLine) + ", column " +
                               std::to_string(fault.m_nColumn));
  }

  // A message that grew beyond c_nLongestMessage: reported, and its bytes
  // dropped up to its FS.
  void SkipLongMessage() {
    CInsertMessage message;
    message.m_strSource = m_message.m_strSource;
    message.m_nNumber = ++m_nMessages;
    message.m_nOffset = m_nStart;
    message.m_nLine = m_options.m_bHex ? m_hex.LineOf(m_nStart) : 0;
    Report(Where(message) + ": longer than " +
                               std::to_string(c_nLongestMessage) +
                               " bytes from its GS without an FS: skipped up to its FS");
    m_bSkipping = true;
    Drop(BufferEnd());
    SkipToFS();
  }

  // Drops bytes up to and including the next FS, reading as needed.
  void SkipToFS() {
    std::string strChunk(64 * 1024, '\0');
    for (;;) {
      const void* pFS = std::memchr(m_strBuffer.data(), c_chFS, m_strBuffer.size());
      if (pFS) {
        const std::size_t nEnd =
            m_nBufferStart + (static_cast<const char*>(pFS) - m_strBuffer.data()) + 1;
        std::vector<CHexFault> vecSkipped;
        TakeFaults(nEnd, false, vecSkipped);
        Drop(nEnd);
        StartNext(nEnd);
        m_bSkipping = false;
        return;
      }
      Drop(BufferEnd());
      const std::size_t nRead = m_stream.Read(&strChunk[0], strChunk.size());
      if (nRead == 0) return;
      if (m_options.m_bHex) {
        m_hex.Feed(std::string_view(strChunk.data(), nRead), m_strBuffer, m_vecFaults);
      } else {
        m_strBuffer.append(strChunk.data(), nRead);
      }
    }
  }

  void End() {
    if (m_bSkipping) {
      m_vecFaults.clear();
      return;
    }
    Cut();
    if (m_bSawGS) {
      Emit(BufferEnd(), false);
      return;
    }
    CInsertMessage tail;
    tail.m_nOffset = m_nStart;
    tail.m_nLine = m_options.m_bHex ? m_hex.LineOf(m_nStart) : 0;
    std::string strWhere = m_stream.Name() + ": after the last message, at byte " +
                           std::to_string(m_nStart);
    if (tail.m_nLine != 0) strWhere += " (line " + std::to_string(tail.m_nLine) + ")";
    std::vector<CHexFault> vecFaults;
    TakeFaults(BufferEnd(), true, vecFaults);
    for (const CHexFault& fault : vecFaults) ReportFault(strWhere, fault);
    if (!m_stray.HasText()) return;
    std::string strError = strWhere + ": " + std::to_string(m_stray.Count()) +
                           " bytes that hold no message (no GS)";
    if (!m_options.m_bHex && m_stray.LooksHex()) {
      strError += "; they look like hexadecimal text: read them with --hex";
    }
    Report(strError);
  }

  CToolContext& m_context;
  const CInputOptions& m_options;
  CInputStream& m_stream;
  CProgress& m_progress;
  std::size_t& m_nTotalMessages;
  const std::function<void(const CInsertMessage&)>& m_fnHandle;

  CHexDecoder m_hex;
  std::vector<CHexFault> m_vecFaults;  // not yet handed on with a message
  std::string m_strBuffer;             // the bytes from m_nBufferStart on
  std::size_t m_nBufferStart = 0;
  std::size_t m_nStart = 0;  // the current message's first byte
  std::size_t m_nScan = 0;   // the bytes before it have been looked at
  bool m_bSawGS = false;
  std::size_t m_nGS = 0;     // the current message's GS, once seen
  bool m_bSkipping = false;
  CStrayBytes m_stray;       // the current message's prefix so far
  std::size_t m_nMessages = 0;
  CInsertMessage m_message;  // reused, so that its strings keep their room
};

}  // namespace

void AddInputOptions(CLI::App& command, CInputOptions& options, const char* szJsonHelp) {
  command.add_option("inputs", options.m_vecSources,
                     "Files of insert messages, each ending at its FS; - or none for standard "
                     "input");
  command.add_flag("--hex", options.m_bHex,
                   "Read hexadecimal text instead of raw bytes: white space is ignored and # "
                   "starts a comment that runs to the end of its line");
  if (szJsonHelp) command.add_flag("--json", options.m_bJson, szJsonHelp);
  command.add_flag("--one-byte-csi", options.m_controlBytes.m_bOneByteCSI,
                   "Recognise the one-byte CSI instead of the two-byte form");
  command.add_option_function<std::string>(
      "--control-bytes",
      [&options](const std::string& strText) {
        const std::string strError = ParseControlBytes(strText, options.m_controlBytes);
        if (!strError.empty()) throw CLI::ValidationError("--control-bytes", strError);
      },
      "The feed's five control bytes in hexadecimal, CSI,CSI1,CSI2,P,R: the one-byte CSI, the "
      "two bytes of the two-byte CSI, the position and the repeat terminator (default "
      "9B,1B,5B,60,62)");
}

std::string Where(const CInsertMessage& message) {
  std::string strWhere = message.m_strSource + ": message " + std::to_string(message.m_nNumber) +
                         " at byte " + std::to_string(message.m_nOffset);
  if (message.m_nLine != 0) strWhere += " (line " + std::to_string(message.m_nLine) + ")";
  return strWhere;
}

void WriteWhere(COutput& output, const CInsertMessage& message) {
  output << message.m_strSource << ": message " << message.m_nNumber << " at byte "
         << message.m_nOffset;
  if (message.m_nLine != 0) output << " (line " << message.m_nLine << ')';
}

std::string HeaderText(std::string_view message) {
  const std::size_t nGS = message.find(c_chGS);
  if (nGS == std::string_view::npos) return std::string();
  std::size_t nEnd = nGS + 1;
  bool bHasUS = false;
  for (; nEnd < message.size(); ++nEnd) {
    const char ch = message[nEnd];
    if (ch == c_chFS || ch == c_chGS || ch == static_cast<char>(c_chRS)) break;
    bHasUS |= ch == static_cast<char>(c_chUS);
  }
  std::string strHeader(message.substr(nGS + 1, nEnd - nGS - 1));
  if (bHasUS) strHeader.erase(std::remove(strHeader.begin(), strHeader.end(), c_chUS),
                              strHeader.end());
  return strHeader;
}

void ForEachMessage(CToolContext& context, const CInputOptions& options,
                    const std::function<void(const CInsertMessage&)>& fnHandle) {
  std::vector<std::string> vecSources = options.m_vecSources;
  if (vecSources.empty()) vecSources.push_back("-");
  CProgress progress(!context.m_bQuiet);
  std::size_t nTotalMessages = 0;
  for (const std::string& strName : vecSources) {
    CInputStream stream(strName);
    if (!stream.IsOpen()) {
      context.ReportInputError(stream.Name() + ": " + stream.Error());
      continue;
    }
    CMessageReader(context, options, stream, progress, nTotalMessages, fnHandle).Run();
  }
}
