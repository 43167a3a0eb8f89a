// Hexadecimal text as the tool reads it: white space is ignored, '#' starts
// a comment that runs to the end of its line, and the two digits of a byte
// may stand apart, even on different lines, except before a message start:
// a line that ends within a byte, followed by a line whose first digits are
// a GS (1D), has an odd number of digits and a fault of its own, and the
// reading goes on in step at the GS.
#ifndef VELLINE_TOOLS_IO_HEX_TEXT_H_
#define VELLINE_TOOLS_IO_HEX_TEXT_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Bad hexadecimal text, at the place of the decoded bytes where it stood.
struct CHexFault {
  std::size_t m_nByteIndex;  // the number of bytes decoded before it
  std::size_t m_nLine;       // counted from 1
  std::size_t m_nColumn;     // counted from 1
  std::string m_strWhat;
  // The bad characters it stands for: a run of them on one line, with no
  // byte decoded between, is one fault.
  std::size_t m_nCount = 1;
  // The text ended within a byte before the GS that follows: the message
  // that holds the fault ends at it.
  bool m_bEndsMessage = false;
};

// A place in the text, counted from 1.
struct CTextPlace {
  std::size_t m_nLine = 0;
  std::size_t m_nColumn = 0;
};

// "bad hex digit 'Q' at line 3, column 13", with "and N more bad
// characters" for a run.
std::string HexFaultText(const CHexFault& fault);

// The characters that the hexadecimal text ignores: space, tab, line feed,
// vertical tab, form feed and carriage return.
bool IsSpace(char ch);

// The value of a hexadecimal digit of either case, 0 to 15; -1 for any
// other character.
inline int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Decodes a text that arrives in pieces. A faulty character is recorded and
// takes the place of a digit, so that its byte is lost but the bytes after
// it keep their pairing; a last digit without its partner is recorded by
// Finish(), one before a GS on a later line when the GS is read. A run of
// faulty characters is recorded once, so memory stays bounded on any
// text.
class CHexDecoder {
 public:
  // Decodes the next piece of the text and appends its bytes to `strBytes`;
  // faults go to `vecFaults`, their byte index counted over all the bytes
  // that this decoder produced.
  void Feed(std::string_view text, std::string& strBytes, std::vector<CHexFault>& vecFaults);
  // Ends the text, appending a byte that was still being read.
  void Finish(std::string& strBytes, std::vector<CHexFault>& vecFaults);

  // Where the byte with index `nByte` began (its first digit), for a byte
  // produced and not yet forgotten; line 0 when unknown, column 0 when
  // only the line is known (text whose spacing changes too often to
  // follow).
  CTextPlace PlaceOf(std::size_t nByte) const;
  // Forgets the lines of the bytes before `nByte`, which will not be asked
  // for again: memory stays bounded however long the text.
  void ForgetBefore(std::size_t nByte);

 private:
  // The most runs of places held at once.
  static constexpr std::size_t c_nMostPlaceRuns = 1u << 16;
  // Bytes whose first digits stand on one line, each `m_nStep` columns
  // after the one before: "1D4142" has a step of 2, "1D 41 42" of 3.
  struct CPlaceRun {
    std::size_t m_nFirstByte;
    std::size_t m_nLine;
    std::size_t m_nColumn;    // of the first byte's first digit
    std::size_t m_nStep;      // 0 while the run holds one byte
    std::size_t m_nExactEnd;  // the bytes from here on have an unknown column
  };

  // Appends a byte whose first digit stood at `nLine`, `nColumn`.
  void AppendByte(std::string& strBytes, std::vector<CHexFault>& vecFaults, int nValue,
                  std::size_t nLine, std::size_t nColumn);
  // Records the place of the byte about to be produced.
  void NotePlace(std::size_t nLine, std::size_t nColumn);
  // Handles one digit or faulty character (value -1) that does not pair
  // with the next one in the same piece.
  void TakeDigit(char ch, int nValue, std::string& strBytes, std::vector<CHexFault>& vecFaults);
  // A faulty character opens a fault, or joins the open one; a decoded
  // byte, a line end or the end of the text closes it.
  void AddBadCharacter(char ch);
  void CloseFault(std::vector<CHexFault>& vecFaults);

  std::size_t m_nLine = 1;
  std::size_t m_nColumn = 0;
  bool m_bInComment = false;
  std::size_t m_nProduced = 0;
  // A digit waiting for its partner (value -1 for a faulty character).
  bool m_bPending = false;
  int m_nPendingValue = 0;
  std::size_t m_nPendingLine = 0;
  std::size_t m_nPendingColumn = 0;
  // The pending digit is from an earlier line, and the first digit after
  // it, a '1' that may begin a GS, is held until the next one is read.
  bool m_bPendingAcrossLine = false;
  bool m_bHeldOne = false;
  std::size_t m_nHeldLine = 0;
  std::size_t m_nHeldColumn = 0;
  bool m_bFaultOpen = false;
  CHexFault m_openFault;
  // The places of the bytes not yet forgotten, in byte order.
  std::deque<CPlaceRun> m_places;
};

// A whole text decoded at once.
struct CSourceBytes {
  std::string m_strBytes;
  std::vector<CHexFault> m_vecFaults;
};
void DecodeHex(const std::string& strText, CSourceBytes& source);

#endif  // VELLINE_TOOLS_IO_HEX_TEXT_H_
