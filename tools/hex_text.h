// Hexadecimal text as the tool reads it: white space is ignored, '#' starts
// a comment that runs to the end of its line, and the two digits of a byte
// may stand apart.
#ifndef VELLINE_TOOLS_HEX_TEXT_H_
#define VELLINE_TOOLS_HEX_TEXT_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// Bad hexadecimal text, at the place of the decoded bytes where it stood.
struct CHexFault {
  std::size_t m_nByteIndex;  // the number of bytes decoded before it
  std::size_t m_nLine;       // counted from 1
  std::size_t m_nColumn;     // counted from 1
  std::string m_strWhat;
};

// The bytes of a text, with what is needed to say where things are.
struct CSourceBytes {
  std::string m_strBytes;
  std::vector<CHexFault> m_vecFaults;  // characters that are no hex digit, a lone last digit
  // For hexadecimal text: (first byte index, line) for every line that
  // decodes to at least one byte, in order.
  std::vector<std::pair<std::size_t, std::size_t>> m_vecLineStarts;
  bool m_bHex = false;
};

// The characters that the hexadecimal text ignores: space, tab, line feed,
// vertical tab, form feed and carriage return.
bool IsSpace(char ch);

// Decodes `strText` into `source`. A faulty character is recorded and takes
// the place of a digit, so that its byte is lost but the bytes after it keep
// their pairing; a last digit without its partner is recorded too.
void DecodeHex(const std::string& strText, CSourceBytes& source);

#endif  // VELLINE_TOOLS_HEX_TEXT_H_
