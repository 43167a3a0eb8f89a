#include "messages/message_input.h"

#include <algorithm>
#include <cstring>

#include "io/input_stream.h"
#include "io/progress.h"
#include "vellineutils/feed/insert_faults.h"
#include "vellineutils/feed/insert_reader.h"

namespace {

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

// Cuts one source into messages as its bytes arrive, with the library's
// splitter. The buffer holds the bytes from the current message's GS (or
// from the first byte not yet looked at) on, so that at most one message
// and one read are held.
class CMessageReader {
 public:
  CMessageReader(CToolContext& context, const CInputOptions& options, CInputStream& stream,
                 CProgress& progress, std::size_t& nTotalMessages,
                 const std::function<void(const CInsertMessage&)>& fnHandle, std::size_t nStart = 0,
                 std::size_t nFirstNumber = 1)
      : m_context(context),
        m_options(options),
        m_stream(stream),
        m_progress(progress),
        m_nTotalMessages(nTotalMessages),
        m_fnHandle(fnHandle),
        m_nStrayScan(nStart),
        m_nMessages(nFirstNumber - 1) {
    m_splitter.Restart(nStart);
    m_splitter.Drop(nStart);
    m_message.m_strSource = stream.Name();
  }

  void Run() {
    while (ReadMore()) Cut(false);
    if (!m_stream.Error().empty()) {
      Report(m_stream.Name() + ": " + m_stream.Error());
    }
    if (m_options.m_bHex) m_hex.Finish(m_strBuffer, m_vecFaults);
    Cut(true);
  }

 private:
  using CSplitter = insert_format::CMessageSplitter;
  static constexpr std::size_t c_nNone = insert_format::c_nNoOffset;

  std::size_t BufferStart() const { return m_splitter.Base(); }
  std::size_t BufferEnd() const { return BufferStart() + m_strBuffer.size(); }
  const unsigned char* BufferBytes() const {
    return reinterpret_cast<const unsigned char*>(m_strBuffer.data());
  }

  // Appends the next read to the buffer; false at the end of the input.
  bool ReadMore() {
    if (m_strChunk.empty()) m_strChunk.resize(64 * 1024);
    const std::size_t nRead = m_stream.Read(&m_strChunk[0], m_strChunk.size());
    if (nRead == 0) return false;
    // A message near the limit: room for the longest at once, instead of
    // doubling past it.
    if (m_strBuffer.size() + nRead > m_strBuffer.capacity() &&
        m_strBuffer.capacity() >= c_nLongestMessage / 4) {
      m_strBuffer.reserve(c_nLongestMessage + 2 * m_strChunk.size());
    }
    if (m_options.m_bHex) {
      m_hex.Feed(std::string_view(m_strChunk.data(), nRead), m_strBuffer, m_vecFaults);
    } else {
      m_strBuffer.append(m_strChunk.data(), nRead);
    }
    return true;
  }

  // Hands on every message complete in the buffer (with bFinal, the rest
  // too) and drops what is done.
  void Cut(bool bFinal) {
    for (;;) {
      insert_format::SMessageSpan span;
      const CSplitter::EStep eStep =
          m_splitter.Next(BufferBytes(), m_strBuffer.size(), bFinal, span);
      if (eStep == CSplitter::eEnd) {
        End(span);
        return;
      }
      const std::size_t nGS = eStep == CSplitter::eMessage ? span.nGS : m_splitter.OpenGS();
      if (nGS == c_nNone) {
        AddStray(BufferEnd());
        break;
      }
      if (m_bTooLong) {
        if (eStep == CSplitter::eNeedMore) break;
        EmitLong(span);
        continue;
      }
      const std::size_t nEnd = eStep == CSplitter::eMessage ? span.nEnd : BufferEnd();
      const std::size_t nBreak = FirstBreakAfter(nGS, nEnd);
      if (nBreak < nEnd || (nBreak == nEnd && !span.bComplete)) {
        // The text ended within a byte: the message ends there.
        if (eStep == CSplitter::eNeedMore) span.nStart = m_splitter.Consumed();
        span.nGS = nGS;
        span.nEnd = nBreak;
        span.bComplete = false;
        m_splitter.Restart(nBreak);
        Emit(span);
        continue;
      }
      if (eStep == CSplitter::eMessage) {
        Emit(span);
        continue;
      }
      if (BufferEnd() - nGS <= c_nLongestMessage) break;
      StartLongMessage(nGS);
    }
    const std::size_t nOpenGS = m_splitter.OpenGS();
    Drop(m_bTooLong || nOpenGS == c_nNone ? BufferEnd() : nOpenGS);
    KeepFewFaults();
  }

  // The bytes looked at so far that no GS follows, for the report of what
  // comes after the last message.
  void AddStray(std::size_t nUpTo) {
    if (nUpTo <= m_nStrayScan) return;
    m_stray.Add(
        std::string_view(m_strBuffer).substr(m_nStrayScan - BufferStart(), nUpTo - m_nStrayScan));
    m_nStrayScan = nUpTo;
  }

  // The byte index at which a fault ends the message whose GS is at `nGS`,
  // after it and up to `nEnd`; SIZE_MAX when none does. Only the message's
  // own faults are looked at (they are in byte order), so that text with
  // many faults and many messages is read in linear time.
  std::size_t FirstBreakAfter(std::size_t nGS, std::size_t nEnd) const {
    for (std::size_t i = m_nTakenFaults;
         i < m_vecFaults.size() && m_vecFaults[i].m_nByteIndex <= nEnd; ++i) {
      const CHexFault& fault = m_vecFaults[i];
      if (fault.m_bEndsMessage && fault.m_nByteIndex > nGS) return fault.m_nByteIndex;
    }
    return static_cast<std::size_t>(-1);
  }

  // The faults not yet handed on all belong to the current message once
  // Cut() is done: the first few are kept, the others only counted, so
  // that text with no message in it holds no more memory than one with.
  // Those handed on are dropped here, once a Cut(), not once a message.
  void KeepFewFaults() {
    m_vecFaults.erase(m_vecFaults.begin(), m_vecFaults.begin() + m_nTakenFaults);
    m_nTakenFaults = 0;
    if (m_vecFaults.size() <= c_nFaultsHeld) return;
    for (std::size_t i = c_nFaultsHeld; i < m_vecFaults.size(); ++i) {
      m_nMoreFaults += m_vecFaults[i].m_nCount;
    }
    m_vecFaults.resize(c_nFaultsHeld);
  }

  void Drop(std::size_t nUpTo) {
    if (nUpTo <= BufferStart()) return;
    m_strBuffer.erase(0, nUpTo - BufferStart());
    m_splitter.Drop(nUpTo - BufferStart());
  }

  // Fills in the place of the message of `span`.
  CInsertMessage& Begin(const insert_format::SMessageSpan& span) {
    CInsertMessage& message = m_message;
    message.m_nNumber = ++m_nMessages;
    message.m_nOffset = span.nStart;
    message.m_nLength = span.nEnd - span.nStart;
    message.m_nLine = m_options.m_bHex ? m_hex.PlaceOf(span.nStart).m_nLine : 0;
    message.m_pHexText = m_options.m_bHex ? &m_hex : nullptr;
    message.m_nBytesOffset = span.nGS;
    message.m_bEndsWithFS = span.bComplete;
    message.m_bTooLong = false;
    message.m_nInnerGS = span.nInnerGS != c_nNone && span.nInnerGS < span.nEnd ? span.nInnerGS : 0;
    return message;
  }

  void Emit(const insert_format::SMessageSpan& span) {
    CInsertMessage& message = Begin(span);
    message.m_bytes =
        std::string_view(m_strBuffer).substr(span.nGS - BufferStart(), span.nEnd - span.nGS);
    Hand(message, span.nEnd, !span.bComplete);
  }

  // Reports what is wrong with the message's input, hands it on and starts
  // the next message at nEnd.
  void Hand(CInsertMessage& message, std::size_t nEnd, bool bAtEnd) {
    TakeFaults(nEnd, bAtEnd, message);
    if (!message.IsReadable()) {
      ReportMessage(Where(message) + ": " + UnreadableReason(message) + ": " +
                    UnreadableDetail(message));
    } else if (!message.m_bEndsWithFS) {
      ReportMessage(Where(message) + ": truncated: the input ends before the message's FS");
    }
    m_fnHandle(message);
    m_progress.Update(m_stream.BytesRead(), ++m_nTotalMessages);
    m_nStrayScan = nEnd;
    m_stray.Reset();
    if (m_options.m_bHex) m_hex.ForgetBefore(nEnd);
  }

  // Moves the faults before nEnd (at nEnd too for the end of the input and
  // for a fault that ends the message) to the message, with the count of
  // those not held.
  void TakeFaults(std::size_t nEnd, bool bAtEnd, CInsertMessage& message) {
    std::vector<CHexFault>& vecTaken = message.m_vecFaults;
    vecTaken.clear();
    std::size_t nTaken = m_nTakenFaults;
    for (; nTaken < m_vecFaults.size(); ++nTaken) {
      const CHexFault& fault = m_vecFaults[nTaken];
      if (fault.m_nByteIndex > nEnd ||
          (fault.m_nByteIndex == nEnd && !bAtEnd && !fault.m_bEndsMessage)) {
        break;
      }
      if (vecTaken.size() < c_nFaultsHeld) {
        vecTaken.push_back(std::move(m_vecFaults[nTaken]));
      } else {
        m_nMoreFaults += fault.m_nCount;
      }
    }
    m_nTakenFaults = nTaken;
    message.m_nMoreFaults = m_nMoreFaults;
    m_nMoreFaults = 0;
  }

  // An input error, on a line of its own even while progress is shown.
  void Report(const std::string& strText) {
    m_progress.Clear();
    m_context.ReportInputError(strText);
  }
  // A message that is not what the format says, likewise.
  void ReportMessage(const std::string& strText) {
    m_progress.Clear();
    m_context.ReportMessageFault(strText);
  }

  // A message that grew beyond c_nLongestMessage: its first bytes are kept
  // for its header, the rest is dropped as it comes, and it is handed on
  // unread once its FS, or the end of the input, arrives.
  void StartLongMessage(std::size_t nGS) {
    m_strLongStart.assign(m_strBuffer, nGS - BufferStart(), c_nLongStartKept);
    m_bTooLong = true;
  }

  void EmitLong(const insert_format::SMessageSpan& span) {
    m_bTooLong = false;
    CInsertMessage& message = Begin(span);
    message.m_bytes = m_strLongStart;
    message.m_bTooLong = true;
    Hand(message, span.nEnd, !span.bComplete);
  }

  // What is left after the last message: bytes without a GS.
  void End(const insert_format::SMessageSpan& span) {
    AddStray(span.nEnd);
    CInsertMessage tail;
    tail.m_nOffset = span.nStart;
    tail.m_nLine = m_options.m_bHex ? m_hex.PlaceOf(span.nStart).m_nLine : 0;
    std::string strWhere =
        m_stream.Name() + ": after the last message, at byte " + std::to_string(span.nStart);
    if (tail.m_nLine != 0) strWhere += " (line " + std::to_string(tail.m_nLine) + ")";
    TakeFaults(span.nEnd, true, tail);
    if (!tail.m_vecFaults.empty()) {
      Report(strWhere + ": bad hexadecimal text: " + UnreadableDetail(tail));
    }
    if (!m_stray.HasText()) return;
    std::string strError =
        strWhere + ": " + std::to_string(m_stray.Count()) + " bytes that hold no message (no GS)";
    if (!m_options.m_bHex && m_stray.LooksHex()) {
      strError += "; they look like hexadecimal text: read them with --hex";
    }
    Report(strError);
  }

  // The faults a message holds; the others are counted.
  static constexpr std::size_t c_nFaultsHeld = 4;
  // The bytes of a message too long that are kept for its header.
  static constexpr std::size_t c_nLongStartKept = 256;

  CToolContext& m_context;
  const CInputOptions& m_options;
  CInputStream& m_stream;
  CProgress& m_progress;
  std::size_t& m_nTotalMessages;
  const std::function<void(const CInsertMessage&)>& m_fnHandle;

  CHexDecoder m_hex;
  std::string m_strChunk;
  // From m_nTakenFaults on: not yet handed on with a message.
  std::vector<CHexFault> m_vecFaults;
  std::size_t m_nTakenFaults = 0;
  std::size_t m_nMoreFaults = 0;  // and the bad characters of those not held
  CSplitter m_splitter;
  std::string m_strBuffer;       // the bytes from m_splitter.Base() on
  std::size_t m_nStrayScan = 0;  // the stray bytes before it are in m_stray
  bool m_bTooLong = false;       // the current message is past c_nLongestMessage
  std::string m_strLongStart;    // its first bytes
  CStrayBytes m_stray;           // the bytes after the last message so far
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
  command
      .add_option_function<std::string>(
          "--color", [](const std::string& strWhen) { SetColour(WantsColour(strWhen)); },
          "Colour the text output: auto (on a terminal, unless NO_COLOR is set), always or "
          "never (default auto)")
      ->type_name("WHEN")
      ->check(CLI::IsMember(ColourWhens()));
  command
      .add_option("-j,--jobs", options.m_nJobs,
                  "Read a raw file with N threads, its output as with one "
                  "(default: the number of cores for raw files of more than 8 MB, else 1; "
                  "always 1 for standard input, hexadecimal text, -m and --skip)")
      ->type_name("N")
      ->check(CLI::Range(1u, c_nMostJobs));
  AddControlByteOptions(command, options.m_controlBytes);
}

std::string UnreadableReason(const CInsertMessage& message) {
  if (message.m_bTooLong) {
    return "longer than " + std::to_string(c_nLongestMessage) +
           " bytes from its GS to its FS, the longest message read";
  }
  return "its hexadecimal text is bad";
}

std::string UnreadableDetail(const CInsertMessage& message) {
  std::string strDetail;
  if (message.m_bTooLong) {
    strDetail = std::to_string(message.m_nLength) + " bytes";
    if (!message.m_bEndsWithFS) strDetail += ", and the input ends before its FS";
  }
  for (const CHexFault& fault : message.m_vecFaults) {
    strDetail += (strDetail.empty() ? "" : "; ") + HexFaultText(fault);
  }
  if (message.m_nMoreFaults != 0) {
    strDetail += "; and " + std::to_string(message.m_nMoreFaults) + " more bad characters";
  }
  return strDetail;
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

CTextPlace TextPlaceOf(const CInsertMessage& message, std::size_t nOffset) {
  return message.m_pHexText ? message.m_pHexText->PlaceOf(nOffset) : CTextPlace();
}

std::string HeaderText(std::string_view message) {
  std::string strHeader;
  insert_format::ReadHeader(message, strHeader);
  return strHeader;
}

void ReadMessageRange(CToolContext& context, const CInputOptions& options,
                      const std::string& strName, const CMessageRange& range,
                      const std::function<void(const CInsertMessage&)>& fnHandle) {
  CInputStream stream(strName, range.m_nOffset, range.m_nLength);
  if (!stream.Error().empty()) {
    context.ReportInputError(stream.Name() + ": " + stream.Error());
    return;
  }
  CProgress progress(false);
  std::size_t nTotalMessages = 0;
  CMessageReader reader(context, options, stream, progress, nTotalMessages, fnHandle,
                        range.m_nOffset, range.m_nFirstNumber);
  reader.Run();
}

void ForEachMessage(CToolContext& context, const CInputOptions& options,
                    const std::function<void(const CInsertMessage&)>& fnHandle,
                    const std::function<void(const std::string&)>& fnSourceRead) {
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
    try {
      CMessageReader(context, options, stream, progress, nTotalMessages, fnHandle).Run();
    } catch (const CStopReading&) {
      if (fnSourceRead) fnSourceRead(stream.Name());
      return;
    }
    if (fnSourceRead) fnSourceRead(stream.Name());
  }
}
