// The insert messages that decode and check read: files or standard input,
// raw bytes or hexadecimal text, cut into messages at their FS.
#ifndef VELLINE_TOOLS_INSERT_INPUT_H_
#define VELLINE_TOOLS_INSERT_INPUT_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "control_bytes.h"
#include "tool_context.h"

struct CInputOptions {
  std::vector<std::string> m_vecSources;  // files; "-" or none: standard input
  bool m_bHex = false;                    // --hex
  bool m_bJson = false;                   // --json
  CControlBytes m_controlBytes;           // --one-byte-csi, --control-bytes
};

// Adds the sources and the options above to a subcommand.
void AddInputOptions(CLI::App& command, CInputOptions& options);

// One message of an input. A message runs from the byte after the previous
// message up to and including the first FS after its GS, so the prefix and
// its stray bytes belong to it.
struct CInsertMessage {
  std::string m_strSource;   // the file name, or "<stdin>"
  int m_nNumber = 0;         // 1 for the first message of its source
  std::size_t m_nOffset = 0; // of its first byte in the source's bytes
  std::string_view m_bytes;  // valid during the handler's call only
  bool m_bReadable = true;   // false when its hexadecimal text was bad
  bool m_bEndsWithFS = true; // false for a last message that the input cut short
  std::string m_strWhere;    // "FILE: message N at byte B", for output lines
};

// The header of a message, its US bytes left out: the name of the item
// that the insert updates. Empty when the message has no GS.
std::string HeaderText(std::string_view message);

// Reads every source in turn and calls `fnHandle` for each message in it.
// Input errors (a source that cannot be read, bad hexadecimal text, a last
// message without its FS, bytes after the last message that hold none) are
// reported through `context` with their place; the messages that can be
// read are all handed on, a message without its FS included.
void ForEachMessage(CToolContext& context, const CInputOptions& options,
                    const std::function<void(const CInsertMessage&)>& fnHandle);

#endif  // VELLINE_TOOLS_INSERT_INPUT_H_
