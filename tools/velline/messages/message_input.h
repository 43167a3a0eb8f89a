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
#include "io/output.h"
#include "io/hex_text.h"
#include "cli/tool_context.h"

struct CInputOptions {
  std::vector<std::string> m_vecSources;  // files; "-" or none: standard input
  bool m_bHex = false;                    // --hex
  bool m_bJson = false;                   // --json
  CControlBytes m_controlBytes;           // --one-byte-csi, --control-bytes
};

// Adds the sources and the options above to a subcommand, --json with the
// help text `szJsonHelp`; a null `szJsonHelp` leaves --json out.
void AddInputOptions(CLI::App& command, CInputOptions& options,
                     const char* szJsonHelp = "Print one JSON object per message");

// The longest message held, from its GS to its FS: a longer one is reported
// and skipped up to its FS, so that memory stays bounded on any input.
constexpr std::size_t c_nLongestMessage = 16u << 20;

// One message of an input. A message runs from the byte after the previous
// message up to and including the first FS after its GS, so the prefix and
// its stray bytes belong to it. Offsets count the bytes of the source (the
// decoded bytes of hexadecimal text).
struct CInsertMessage {
  std::string m_strSource;      // the file name, or "<stdin>"
  std::size_t m_nNumber = 0;    // 1 for the first message of its source
  std::size_t m_nOffset = 0;    // of its first byte
  std::size_t m_nLength = 0;    // its bytes, prefix and FS included
  std::size_t m_nLine = 0;      // hexadecimal text: the line of its first byte
  // From its GS up to its FS: what the decoder reads (the prefix before the
  // GS means nothing to it). Valid during the handler's call only.
  std::string_view m_bytes;
  std::size_t m_nBytesOffset = 0;     // of m_bytes[0], its GS
  std::vector<CHexFault> m_vecFaults; // bad hexadecimal text within it
  bool m_bEndsWithFS = true;  // false for a last message that the input cut short

  // False when its hexadecimal text was bad: its bytes are not all there.
  bool IsReadable() const { return m_vecFaults.empty(); }
};

// "FILE: message N at byte B", with " (line L)" for hexadecimal text: the
// place of a message in output lines.
std::string Where(const CInsertMessage& message);
// Writes Where(message) to `output`.
void WriteWhere(COutput& output, const CInsertMessage& message);

// The header of a message, its US bytes left out: the name of the item
// that the insert updates. Empty when the message has no GS.
std::string HeaderText(std::string_view message);

// Reads every source in turn and calls `fnHandle` for each message in it as
// soon as its FS has arrived. Input errors (a source that cannot be read,
// bad hexadecimal text, a message too long, a last message without its FS,
// bytes after the last message that hold none) are reported through
// `context` with their place; the messages that can be read are all handed
// on, a message without its FS included. Shows progress on a terminal (see
// progress.h).
void ForEachMessage(CToolContext& context, const CInputOptions& options,
                    const std::function<void(const CInsertMessage&)>& fnHandle);

#endif  // VELLINE_TOOLS_MESSAGES_MESSAGE_INPUT_H_
