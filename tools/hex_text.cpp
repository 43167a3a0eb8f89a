/*
 * Turns hexadecimal text into bytes in a single pass that never stops at an error. DecodeHex holds
 * the first digit of a pair until the second arrives, and AppendByte then stores the byte and
 * notes where a new source line begins. Faults are recorded beside the bytes, so the caller can
 * report them with the message in which they lie.
 */
#include "hex_text.h"

#include "field_key.h"

bool IsSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

namespace {

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A digit waiting for its partner. A faulty character takes a digit's place
// (value -1), so that the bytes after it keep their pairing; its byte is lost.
struct CPendingDigit {
  // Stays set across white space, comments and line ends, so the two digits of a byte may even
  // stand on different lines.
  bool m_bPresent = false;
  int m_nValue = 0;
  std::size_t m_nLine = 0;
  std::size_t m_nColumn = 0;
};

void AppendByte(CSourceBytes& source, std::size_t nLine, int nValue) {
  if (source.m_vecLineStarts.empty() || source.m_vecLineStarts.back().second != nLine) {
    source.m_vecLineStarts.emplace_back(source.m_strBytes.size(), nLine);
  }
  source.m_strBytes += static_cast<char>(nValue);
}

}  // namespace

void DecodeHex(const std::string& strText, CSourceBytes& source) {
  source.m_bHex = true;
  std::size_t nLine = 1;
  std::size_t nColumn = 1;
  CPendingDigit pending;
  for (std::size_t i = 0; i < strText.size(); ++i, ++nColumn) {
    const char ch = strText[i];
    if (ch == '\n') {
      ++nLine;
      // The loop's own increment makes this 1 for the first character of the next line.
      nColumn = 0;
    } else if (ch == '#') {
      while (i + 1 < strText.size() && strText[i + 1] != '\n') ++i;
    } else if (!IsSpace(ch)) {
      const int nValue = HexValue(ch);
      if (nValue < 0) {
        // In "4G 41" the G is recorded at byte index 0 and uses up the 4, so 41 still decodes as
        // one byte.
        source.m_vecFaults.push_back({source.m_strBytes.size(), nLine, nColumn,
                                      "bad hex digit '" + Printable(std::string(1, ch)) + "'"});
      }
      if (!pending.m_bPresent) {
        pending = {true, nValue, nLine, nColumn};
      } else {
        pending.m_bPresent = false;
        if (pending.m_nValue >= 0 && nValue >= 0) {
          // A byte counts for the line of its first digit.
          AppendByte(source, pending.m_nLine, pending.m_nValue * 16 + nValue);
        }
      }
    }
  }
  if (pending.m_bPresent) {
    source.m_vecFaults.push_back({source.m_strBytes.size(), pending.m_nLine, pending.m_nColumn,
                                  "odd number of hex digits: the last byte has only one"});
  }
}
