// The page-feed parser: recognises the two control sequences that a Velline
// field value may carry, position sequences (partial updates) and repeat
// sequences (compressed runs of one byte).
//
// Both sequences are a control sequence introducer (CSI), one or two decimal
// digits and a final byte:
//   position sequence  CSI d P  or  CSI d d P    (P the position terminator)
//   repeat sequence  c CSI d R  or  c CSI d d R  (R the repeat terminator)
// The CSI is either one byte or a pair of bytes; exactly one form is in force.
//
// A terminator that is a digit: "d d T" is read as a sequence of two digits
// whenever its third byte is the terminator, although a third digit
// otherwise ends a sequence with no match (a reader that follows that rule
// reads no sequence there), and "d T" is never a sequence. Peers may rely on
// this reading, so it stays; the encoder writes nothing that depends on it.
// A parser holds only its control bytes and keeps no state between calls, so
// one parser may serve any number of callers at once. No operation reads a
// byte at or beyond the length it is given.
//
// Threads: any number of threads may use one parser at once; SetUseTwoByteCSI
// runs while no other thread uses the parser.
#ifndef VELLINEUTILS_FEED_VELLINE_PARSER_H_
#define VELLINEUTILS_FEED_VELLINE_PARSER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "vellineutils/export.h"

namespace insert_format {
class CFieldValue;
}

// A dialect of the page feeds and the reading of its two control sequences:
// the CSI (one byte, or two), and the terminators of position and repeat
// sequences. A parser is not changed by reading, so any number of decoders
// and threads may share one.
class VELLINEUTILS_API CVellineParser {
 public:
  // One piece of a partial update, as offsets into the scanned bytes. A
  // leading-data record (plain bytes at the start of a value that holds a
  // position sequence later) has its three first fields 0.
  struct PartialUpdatePosition {
    std::uint32_t nPositionOffset;  // first position digit
    std::uint32_t nPositionLength;  // 1 or 2 digits
    std::uint32_t nDataOffset;      // first data byte, the one after P
    std::uint32_t nDataLength;      // at least 1
  };

  // The five control bytes; the two-byte CSI form is in force.
  CVellineParser(unsigned char chOneByteCSI, unsigned char chTwoByteCSI1,
                 unsigned char chTwoByteCSI2, unsigned char chPositionTerminator,
                 unsigned char chRepeatTerminator);

  // The usual dialect of the page feeds: CSI 0x9B or ESC '[', position
  // terminator '`', repeat terminator 'b'; the two-byte CSI form is in force.
  CVellineParser();

  // Chooses the CSI form that every later call recognises.
  void SetUseTwoByteCSI(bool bUseTwoByteCSI);

  // True when the bytes hold a position sequence: anywhere, or only at offset
  // 0 when `bAtStartOnly` is true. False for a null `pData`.
  bool IsPartialUpdate(const unsigned char* pData, std::uint32_t nLength, bool bAtStartOnly) const;

  // Appends one record per piece of the partial update held by the bytes, in
  // the order of the pieces; records already in `vecPositions` stay. A
  // position sequence with no data after it gives no record, nor does a
  // value that is plain data throughout. Data runs up to the next position
  // sequence: with the one-byte CSI only a complete one followed by at least
  // one more byte counts, with the two-byte CSI every CSI ends the data. A
  // malformed sequence and the bytes after it up to the next CSI belong to
  // no record. Does nothing for a null `pData`.
  void GetPartialUpdatePositions(const unsigned char* pData, std::uint32_t nLength,
                                 std::vector<PartialUpdatePosition>& vecPositions) const;

  // Replaces the contents of `vecOctets` with the bytes, each repeat
  // sequence c CSI n R turned into n bytes c in all (c itself included).
  // Anything else, a count of 0 and a CSI at offset 0 included, is copied
  // unchanged. Leaves `vecOctets` untouched for a null `pData`. Keeps the
  // capacity of `vecOctets`, so a reused vector need not grow again.
  void ExpandCompressedOctets(const unsigned char* pData, std::uint32_t nLength,
                              std::vector<unsigned char>& vecOctets) const;

  // The three operations above over the bytes of `svData`; an empty view is
  // an empty value, whatever its pointer. A text of 2^32 bytes or more raises
  // std::length_error, since no offset could name its later bytes.
  [[nodiscard]] bool IsPartialUpdate(std::string_view svData, bool bAtStartOnly) const;
  void GetPartialUpdatePositions(std::string_view svData,
                                 std::vector<PartialUpdatePosition>& vecPositions) const;
  void ExpandCompressedOctets(std::string_view svData, std::vector<unsigned char>& vecOctets) const;

 private:
  // The encoder writes the control bytes that this parser reads; the decoder
  // passes on a value without any CSI as it stands.
  friend class CKestVellineEncoder;
  friend class CKestVellineDecoder;
  friend class insert_format::CFieldValue;

  // True when a CSI of the form in force begins at `i`.
  bool IsCSIAt(const unsigned char* pData, std::uint32_t nLength, std::uint32_t i) const;
  std::uint32_t CSILength() const { return m_bUseTwoByteCSI ? 2u : 1u; }
  // The byte that every CSI of the form in force begins with.
  unsigned char CSIFirstByte() const { return m_bUseTwoByteCSI ? m_chTwoByteCSI1 : m_chOneByteCSI; }
  // True when a position sequence that ends the data of a piece begins at
  // `i`, which is not the last offset.
  bool IsPieceEndAt(const unsigned char* pData, std::uint32_t nLength, std::uint32_t i) const;
  // The data state of the scanner at `i`: takes the data bytes up to the
  // next position sequence or the end and appends the piece when it ends.
  // Returns the offset to go on with; `bSequence` tells whether a position
  // sequence begins there.
  std::uint32_t ScanData(const unsigned char* pData, std::uint32_t nLength, std::uint32_t i,
                         PartialUpdatePosition& position,
                         std::vector<PartialUpdatePosition>& vecPositions, bool& bSequence) const;
  // Appends what the CSI at `i` (i >= 1) stands for: the run of a repeat
  // sequence, or the CSI itself; returns the offset to go on with.
  std::uint32_t ExpandRepeatAt(const unsigned char* pData, std::uint32_t nLength, std::uint32_t i,
                               std::vector<unsigned char>& vecOctets) const;

  unsigned char m_chOneByteCSI;
  unsigned char m_chTwoByteCSI1;
  unsigned char m_chTwoByteCSI2;
  unsigned char m_chPositionTerminator;
  unsigned char m_chRepeatTerminator;
  bool m_bUseTwoByteCSI;
};

#endif  // VELLINEUTILS_FEED_VELLINE_PARSER_H_
