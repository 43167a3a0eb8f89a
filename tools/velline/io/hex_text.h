// Hexadecimal text as the tool reads it: white space is ignored, '#' starts
// a comment that runs to the end of its line, and the two digits of a byte
// may stand apart, even on different lines.
#ifndef VELLINE_TOOLS_IO_HEX_TEXT_H_
#define VELLINE_TOOLS_IO_HEX_TEXT_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Bad hexadecimal text, at the place of the decoded bytes where it stood.
struct CHexFault {
  std::size_t m_nByteIndex;  // the number of bytes decoded before it
  std::size_t m_nLine;       // counted from 1
  std::size_t m_nColumn;     // counted from 1
  std::string m_strWhat;
};

// The characters that the hexadecimal text ignores: space, tab, line feed,
// vertical tab, form feed and carriage return.
bool IsSpace(char ch);

// Decodes a text that arrives in pieces. A faulty character is recorded and
// takes the place of a digit, so that its byte is lost but the bytes after
// it keep their pairing; a last digit without its partner is recorded by
// Finish().
class CHexDecoder {
 public:
  // Decodes the next piece of the text and appends its bytes to `strBytes`;
  // faults go to `vecFaults`, their byte index counted over all the bytes
  // that this decoder produced.
  void Feed(std::string_view text, std::string& strBytes, std::vector<CHexFault>& vecFaults);
  // Ends the text.
  void Finish(std::vector<CHexFault>& vecFaults);

  // The line on which the byte with index `nByte` began (its first digit),
  // for a byte produced and not yet forgotten; 0 when unknown.
  std::size_t LineOf(std::size_t nByte) const;
  // Forgets the lines of the bytes before `nByte`, which will not be asked
  // for again: memory stays bounded however long the text.
  void ForgetBefore(std::size_t nByte);

 private:
  void AppendByte(std::string& strBytes, int nValue);

  std::size_t m_nLine = 1;
  std::size_t m_nColumn = 0;
  bool m_bInComment = false;
  std::size_t m_nProduced = 0;
  // A digit waiting for its partner (value -1 for a faulty character).
  bool m_bPending = false;
  int m_nPendingValue = 0;
  std::size_t m_nPendingLine = 0;
  std::size_t m_nPendingColumn = 0;
  // (first byte index, line) for every line on which a byte began.
  std::deque<std::pair<std::size_t, std::size_t>> m_lineStarts;
};

// A whole text decoded at once.
struct CSourceBytes {
  std::string m_strBytes;
  std::vector<CHexFault> m_vecFaults;
};
void DecodeHex(const std::string& strText, CSourceBytes& source);

#endif  // VELLINE_TOOLS_IO_HEX_TEXT_H_
