/*
 * Reads each source whole, decodes it if it is hexadecimal, and cuts it into messages that go to a
 * handler one at a time. ForEachMessage drives this: ReadSource fetches the bytes, DecodeHex may
 * convert them, and CMessageSplitter finds the ends of messages and ties recorded faults to the
 * piece in which they lie. Errors go to the context and do not stop the run. The messages are
 * views into the bytes of the current source, so a handler must copy what it wants to keep.
 */
#include "insert_input.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "field_key.h"
#include "hex_text.h"

namespace {

// In the code below, GS opens a message and its header, FS closes the message, RS ends the header,
// and US is dropped from the header. The type is unsigned char to match the bytes, which are cast
// before they are compared.
constexpr unsigned char c_chFS = 0x1C;
constexpr unsigned char c_chGS = 0x1D;
constexpr unsigned char c_chRS = 0x1E;
constexpr unsigned char c_chUS = 0x1F;

// On failure strError gets a phrase without the source's name, which the caller puts in front.
bool ReadSource(const std::string& strName, std::string& strBytes, std::string& strError) {
  if (strName == "-") {
#if defined(_WIN32)
    // In text mode Windows would turn CR LF into LF and take byte 0x1A as the end of input, which
    // would alter raw messages.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    strBytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::error_code error;
  // Tested before opening, because some platforms let a stream open a directory and fail only on
  // reading. The error_code overloads keep the file system calls from throwing.
  if (std::filesystem::is_directory(strName, error)) {
    strError = "is a directory";
    return false;
  }
  std::ifstream file(strName, std::ios::binary);
  if (!file) {
    strError = std::filesystem::exists(strName, error) ? "cannot be read" : "does not exist";
    return false;
  }
  std::ostringstream contents;
  contents << file.rdbuf();
  if (file.bad()) {
    strError = "cannot be read";
    return false;
  }
  strBytes = contents.str();
  return true;
}

// "byte B", with the line of hexadecimal text on which that byte stands.
std::string Place(const CSourceBytes& source, std::size_t nOffset) {
  std::string strPlace = "byte " + std::to_string(nOffset);
  if (!source.m_bHex || source.m_vecLineStarts.empty()) return strPlace;
  const auto it = std::upper_bound(
      source.m_vecLineStarts.begin(), source.m_vecLineStarts.end(), nOffset,
      [](std::size_t nIndex, const std::pair<std::size_t, std::size_t>& start) {
        return nIndex < start.first;
      });
  // Keeps std::prev from stepping before the first entry.
  if (it == source.m_vecLineStarts.begin()) return strPlace;
  return strPlace + " (line " + std::to_string(std::prev(it)->second) + ")";
}

// True for no bytes at all, so an input that ends right at an FS has no faulty tail.
bool IsAllSpace(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), IsSpace);
}

// Cuts the bytes into messages and hands them on; reports the faults of each
// message and what is wrong with the end of the input.
class CMessageSplitter {
 public:
  // Only references are kept, so the source name, the bytes and the handler must outlive Run.
  CMessageSplitter(CToolContext& context, const std::string& strSource,
                   const CSourceBytes& source,
                   const std::function<void(const CInsertMessage&)>& fnHandle)
      : m_context(context), m_strSource(strSource), m_source(source), m_fnHandle(fnHandle) {}

  // An FS counts only after a GS; one that comes earlier is a stray byte of the next message's
  // prefix. For x, GS, A, FS and a line feed, the message is bytes 0 to 3 and the line feed at
  // offset 4 is the tail.
  void Run() {
    const std::string& strBytes = m_source.m_strBytes;
    std::size_t nStart = 0;
    bool bSawGS = false;
    for (std::size_t i = 0; i < strBytes.size(); ++i) {
      const unsigned char ch = static_cast<unsigned char>(strBytes[i]);
      if (ch == c_chGS) {
        bSawGS = true;
      } else if (ch == c_chFS && bSawGS) {
        Emit(nStart, i + 1, false);
        nStart = i + 1;
        bSawGS = false;
      }
    }
    // What is left over is a message cut short if it has a GS, and otherwise a tail that should
    // hold nothing but white space.
    if (bSawGS) {
      Emit(nStart, strBytes.size(), true);
    } else {
      ReportTail(nStart);
    }
  }

 private:
  void Emit(std::size_t nStart, std::size_t nEnd, bool bLast) {
    CInsertMessage message;
    message.m_strSource = m_strSource;
    message.m_nNumber = ++m_nMessages;
    message.m_nOffset = nStart;
    message.m_bytes = std::string_view(m_source.m_strBytes).substr(nStart, nEnd - nStart);
    message.m_strWhere = m_strSource + ": message " + std::to_string(m_nMessages) + " at " +
                         Place(m_source, nStart);
    // The faults are looked up before the handler runs, because the handler needs to know whether
    // the bytes can be relied on.
    message.m_bReadable = !ReportFaults(message.m_strWhere, nStart, nEnd, bLast);
    message.m_bEndsWithFS = !bLast;
    if (bLast) {
      m_context.ReportInputError(message.m_strWhere +
                                 ": truncated: the input ends before the message's FS");
    }
    // Called for unreadable and truncated messages too; the two flags let the handler tell them
    // apart.
    m_fnHandle(message);
  }

  // Reports the faults that lie in [nStart, nEnd), and those at the very end
  // of the input for the last piece. True when there was one.
  bool ReportFaults(const std::string& strWhere, std::size_t nStart, std::size_t nEnd,
                    bool bLast) {
    bool bFound = false;
    for (const CHexFault& fault : m_source.m_vecFaults) {
      // The range is half open, so a fault at the boundary goes to the piece after it and is
      // reported once. After a message of bytes 0 to 3, a fault at index 4 belongs to the next
      // piece. No piece follows the last one, so that one also takes a fault at its end, such as a
      // lone last digit.
      const bool bInside = fault.m_nByteIndex >= nStart &&
                           (fault.m_nByteIndex < nEnd || (bLast && fault.m_nByteIndex == nEnd));
      if (!bInside) continue;
      m_context.ReportInputError(strWhere + ": " + fault.m_strWhat + " at line " +
                                 std::to_string(fault.m_nLine) + ", column " +
                                 std::to_string(fault.m_nColumn));
      bFound = true;
    }
    return bFound;
  }

  void ReportTail(std::size_t nStart) {
    const std::string& strBytes = m_source.m_strBytes;
    const std::string strWhere = m_strSource + ": after the last message, at " +
                                 Place(m_source, nStart);
    // The tail is always the last piece, hence true: a bad digit after the final FS is reported
    // even when no byte follows it.
    ReportFaults(strWhere, nStart, strBytes.size(), true);
    if (!IsAllSpace(std::string_view(strBytes).substr(nStart))) {
      m_context.ReportInputError(strWhere + ": " + std::to_string(strBytes.size() - nStart) +
                                 " bytes that hold no message (no GS)");
    }
  }

  CToolContext& m_context;
  const std::string& m_strSource;
  const CSourceBytes& m_source;
  const std::function<void(const CInsertMessage&)>& m_fnHandle;
  int m_nMessages = 0;
};

}  // namespace

// The options are bound by reference and written during parsing, so they must outlive it.
void AddInputOptions(CLI::App& command, CInputOptions& options) {
  command.add_option("inputs", options.m_vecSources,
                     "Files of insert messages, each ending at its FS; - or none for standard "
                     "input");
  command.add_flag("--hex", options.m_bHex,
                   "Read hexadecimal text instead of raw bytes: white space is ignored and # "
                   "starts a comment that runs to the end of its line");
  command.add_flag("--json", options.m_bJson, "Print one JSON object per message");
  command.add_flag("--one-byte-csi", options.m_controlBytes.m_bOneByteCSI,
                   "Recognise the one-byte CSI instead of the two-byte form");
  command.add_option_function<std::string>(
      "--control-bytes",
      [&options](const std::string& strText) {
        // An empty string means success. Throwing ValidationError hands the text to CLI11, which
        // treats it as a fault in the command line.
        const std::string strError = ParseControlBytes(strText, options.m_controlBytes);
        if (!strError.empty()) throw CLI::ValidationError("--control-bytes", strError);
      },
      "The feed's five control bytes in hexadecimal, CSI,CSI1,CSI2,P,R: the one-byte CSI, the "
      "two bytes of the two-byte CSI, the position and the repeat terminator (default "
      "9B,1B,5B,60,62)");
}

// GS, PA, US, GE, RS gives "PAGE". Without an RS the header runs to the FS, a second GS or the end
// of the bytes, so a message cut short inside its header yields the part that arrived.
std::string HeaderText(std::string_view message) {
  std::string strHeader;
  std::size_t i = message.find(static_cast<char>(c_chGS));
  if (i == std::string_view::npos) return strHeader;
  for (++i; i < message.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(message[i]);
    if (ch == c_chRS || ch == c_chFS || ch == c_chGS) break;
    if (ch != c_chUS) strHeader += message[i];
  }
  return strHeader;
}

void ForEachMessage(CToolContext& context, const CInputOptions& options,
                    const std::function<void(const CInsertMessage&)>& fnHandle) {
  std::vector<std::string> vecSources = options.m_vecSources;
  // No sources and a lone "-" behave alike from here on.
  if (vecSources.empty()) vecSources.push_back("-");
  for (const std::string& strName : vecSources) {
    const std::string strSource = strName == "-" ? "<stdin>" : strName;
    std::string strBytes;
    std::string strError;
    if (!ReadSource(strName, strBytes, strError)) {
      context.ReportInputError(strSource + ": " + strError);
      // One bad source does not keep the later ones from being read.
      continue;
    }
    CSourceBytes source;
    if (options.m_bHex) {
      DecodeHex(strBytes, source);
    } else {
      // Takes over the bytes without copying them, which leaves strBytes empty; nothing reads it
      // afterwards.
      source.m_strBytes.swap(strBytes);
    }
    // Run finishes before source goes out of scope at the end of this pass, which keeps the views
    // valid during each call of the handler. Message numbers start again at 1 for every source, as
    // each gets its own splitter.
    CMessageSplitter(context, strSource, source, fnHandle).Run();
  }
}
