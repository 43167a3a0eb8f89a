// The insert messages that decode and check read: files or standard input,
// raw bytes or hexadecimal text, cut into messages at their FS as the bytes
// arrive.
#ifndef VELLINE_TOOLS_MESSAGES_MESSAGE_INPUT_H_
#define VELLINE_TOOLS_MESSAGES_MESSAGE_INPUT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/control_bytes.h"
#include "cli/tool_context.h"
#include "io/hex_text.h"
#include "io/output.h"

struct CInputOptions {
  std::vector<std::string> m_vecSources;  // files; "-" or none: standard input
  bool m_bHex = false;                    // --hex
  bool m_bJson = false;                   // --json
  CControlBytes m_controlBytes;           // --one-byte-csi, --control-bytes
  unsigned m_nJobs = 0;                   // -j; 0: chosen by the input
};

// The most threads that -j takes: beyond them a capture is read no faster
// (the output is written by one), and each costs memory for its ranges.
constexpr unsigned c_nMostJobs = 16;

// Adds the sources and the options above to a subcommand, --json with the
// help text `szJsonHelp`; a null `szJsonHelp` leaves --json out.
void AddInputOptions(CLI::App& command, CInputOptions& options,
                     const char* szJsonHelp = "Print one JSON object per message");

// The longest message held, from its GS to its FS: a longer one is handed
// on unread (its first bytes only), so that memory stays bounded on any
// input.
constexpr std::size_t c_nLongestMessage = 16u << 20;

// One message of an input. A message runs from the byte after the previous
// message up to and including the first FS after its GS, so the prefix and
// its stray bytes belong to it. Offsets count the bytes of the source (the
// decoded bytes of hexadecimal text).
struct CInsertMessage {
  std::string m_strSource;    // the file name, or "<stdin>"
  std::size_t m_nNumber = 0;  // 1 for the first message of its source
  std::size_t m_nOffset = 0;  // of its first byte
  std::size_t m_nLength = 0;  // its bytes, prefix and FS included
  std::size_t m_nLine = 0;    // hexadecimal text: the line of its first byte
  // From its GS up to its FS: what the decoder reads (the prefix before the
  // GS means nothing to it). Valid during the handler's call only.
  std::string_view m_bytes;
  std::size_t m_nBytesOffset = 0;      // of m_bytes[0], its GS
  std::vector<CHexFault> m_vecFaults;  // bad hexadecimal text within it, the first few
  std::size_t m_nMoreFaults = 0;       // the bad characters of the faults not held
  // False for a last message that the input cut short, and for one that
  // ends where a line of hexadecimal text ended within a byte.
  bool m_bEndsWithFS = true;
  // Longer than c_nLongestMessage: m_bytes holds only its first bytes.
  bool m_bTooLong = false;
  // The offset of a GS after its first one (a message start where a field
  // was expected, most often because an FS was lost), or 0.
  std::size_t m_nInnerGS = 0;
  // Hexadecimal text: where its bytes stood, during the handler's call
  // only; null for raw bytes.
  const CHexDecoder* m_pHexText = nullptr;

  // False when its hexadecimal text was bad or it was too long: its bytes
  // are not all there.
  bool IsReadable() const { return m_vecFaults.empty() && !m_bTooLong; }
};

// Why a message is not readable: "its hexadecimal text is bad", or
// "longer than N bytes ...".
std::string UnreadableReason(const CInsertMessage& message);
// The details, one line however much was bad: the length of a message too
// long, the faults held and the count of the others.
std::string UnreadableDetail(const CInsertMessage& message);

// "FILE: message N at byte B", with " (line L)" for hexadecimal text: the
// place of a message in output lines.
std::string Where(const CInsertMessage& message);
// Writes Where(message) to `output`.
void WriteWhere(COutput& output, const CInsertMessage& message);

// Hexadecimal text: the line and column of the first digit of the byte at
// `nOffset` of the message's source, a byte of the message; line 0 for raw
// bytes.
CTextPlace TextPlaceOf(const CInsertMessage& message, std::size_t nOffset);

// The header of a message, its US bytes left out: the name of the item
// that the insert updates. Empty when the message has no GS.
std::string HeaderText(std::string_view message);

// Thrown by a handler of ForEachMessage to end the reading at once, as a
// success (enough messages were read).
struct CStopReading {};

// Reads every source in turn and calls `fnHandle` for each message in it as
// soon as its FS has arrived. Input errors (a source that cannot be read,
// bytes after the last message that hold none) and faults of messages (bad
// hexadecimal text, a message too long, a last message without its FS) are
// reported through `context` with their place, one line a message; every
// message is handed on, an unreadable one and one without its FS included.
// `fnSourceRead`, when given, is called with the name of each source once
// it has been read (not for one that cannot be opened). Shows progress on a
// terminal (see progress.h).
void ForEachMessage(CToolContext& context, const CInputOptions& options,
                    const std::function<void(const CInsertMessage&)>& fnHandle,
                    const std::function<void(const std::string&)>& fnSourceRead = {});

// A part of a raw file that begins where a message begins (after the FS
// that ends the one before it) and ends after an FS that ends a message, or
// at the end of the file: read on its own, it gives the messages that the
// whole file gives there.
struct CMessageRange {
  unsigned long long m_nOffset = 0;
  unsigned long long m_nLength = 0;
  std::size_t m_nFirstNumber = 1;  // the number of its first message
};

// Reads the range of the raw file `strName` as ForEachMessage reads a
// source, without progress.
void ReadMessageRange(CToolContext& context, const CInputOptions& options,
                      const std::string& strName, const CMessageRange& range,
                      const std::function<void(const CInsertMessage&)>& fnHandle);

#endif  // VELLINE_TOOLS_MESSAGES_MESSAGE_INPUT_H_
