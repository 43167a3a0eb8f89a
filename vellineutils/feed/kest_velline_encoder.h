// The insert encoder: writes Velline insert messages that CKestVellineDecoder,
// given the same parser, decodes to exactly the fields they were built from.
//
// A message is built in order: BeginInsert with the header, then one Add call
// per field, then EndInsert. Each field has a full value, a partial update
// (pieces of data at positions 0 to 99, in the order given) or an empty
// partial update. Whatever the format cannot carry is refused: the call
// returns false and changes nothing (the message, and which calls may come
// next, stay as they were before the call), and GetRefusal and
// GetRefusalText say why, the text naming the header or the field. The
// encoder never writes a field that would decode to something else: every
// value is checked with the parser's own operations before it is kept.
//
// Dialects. Full values are written in every dialect. Partial updates need a
// position terminator P that is neither a separator nor a digit and a CSI
// without separators; with P equal to the repeat terminator R a partial
// update holds at most one piece (a later position sequence would be read
// as a repeat sequence). In other dialects partial updates are refused with
// eDialectCannotCarry.
//
// Values are compressed by default: a run of one byte becomes repeat
// sequences (c CSI n R, at most 99 bytes each) wherever that is shorter, so a
// value longer than 479 bytes whose compressed form fits is accepted. Runs
// are compressed only where every repeat sequence reads back the same
// whatever bytes stand around it: never when R or P is a digit (a reader
// that ends a sequence at a third digit would read it otherwise), when P
// equals R, when R or P is a byte of the CSI, or when a control byte is a
// separator. With a two-byte CSI of two equal bytes, runs of that byte stay
// plain; with a one-byte CSI that is a digit, runs of that byte take a
// two-digit count (c CSI 0 7 R). EncodedDataLength tells the length of
// exactly what is written.
//
// The message lives in a buffer that the encoder owns and reuses: once it
// has held a message of a given size, further messages of that size are
// built without allocating (refusals excepted, which allocate their text).
//
// Threads: different encoders may build messages at the same time, also with
// one shared parser; one encoder is used by one thread at a time.
#ifndef VELLINEUTILS_FEED_KEST_VELLINE_ENCODER_H_
#define VELLINEUTILS_FEED_KEST_VELLINE_ENCODER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vellineutils/export.h"
#include "vellineutils/feed/velline_parser.h"

class VELLINEUTILS_API CKestVellineEncoder {
 public:
  // Why a call was refused. The values are stable.
  enum ERefusal {
    eNone = 0,
    // FS, GS, RS or US in the header, an identifier, or a value or piece.
    eSeparatorInHeader = 1,
    eSeparatorInFieldId = 2,
    eSeparatorInValue = 3,
    // A full value holding a position sequence: it would be read as a
    // partial update.
    eValueReadAsPartialUpdate = 4,
    // A value or piece holding a control sequence the decoder would act on,
    // alone or with the control bytes written around it: a repeat sequence
    // it would expand, or in piece data a position sequence (with the
    // two-byte CSI, any CSI) that would end the piece.
    eSequenceInData = 5,
    // Over 31 header bytes, 111 identifier bytes, or 479 value bytes as
    // written (after compression).
    eHeaderTooLong = 6,
    eFieldIdTooLong = 7,
    eValueTooLong = 8,
    // A piece at a position over 99.
    ePositionOutOfRange = 9,
    // A piece without data: the decoder reports no piece for it.
    eEmptyPiece = 10,
    // The dialect's control bytes cannot carry the partial update: P is a
    // separator or a digit, a CSI byte is a separator, or P equals R and
    // the update has more than one piece (CanWritePieces).
    eDialectCannotCarry = 11,
    // EndInsert before any field: the decoder refuses a message without one.
    eNoField = 12,
    // A field or EndInsert without a begun insert, or after EndInsert.
    eNoInsertBegun = 13
  };

  // One piece of a partial update: `nLength` bytes at `pData`, to be placed
  // at `nPosition`.
  struct PartialUpdatePiece {
    std::uint32_t nPosition;     // where the piece goes
    const unsigned char* pData;  // its bytes
    std::uint32_t nLength;       // the number of bytes
  };

  // Encodes for the dialect of `parser` (control bytes and CSI form), which
  // is copied: later changes to `parser` do not affect the encoder.
  // Compression is on.
  explicit CKestVellineEncoder(const CVellineParser& parser);

  // Switches compression with repeat sequences on or off for later fields.
  void SetCompression(bool bCompress);
  bool GetCompression() const { return m_bCompress; }

  // Discards the message so far and starts a new one: GS, then the header,
  // which the decoder only counts. Refused for a separator in the header or
  // more than 31 bytes; like every refusal, that changes nothing.
  bool BeginInsert(const std::string& strHeader);

  // Adds a field with a full value. An empty value is written as nothing,
  // which the decoder reports as the single byte 0 (as it does a value of
  // that one byte).
  bool AddFieldValue(const std::string& strFieldId, const unsigned char* pData,
                     std::uint32_t nLength);
  // The same over the bytes of `svValue`. A value of 2^32 bytes or more is
  // refused as too long, as every value over 479 bytes as written is.
  [[nodiscard]] bool AddFieldValue(const std::string& strFieldId, std::string_view svValue);

  // Adds a field with a partial update of `nPieces` pieces, written in the
  // order given (the decoder reports them in that order; two may name the
  // same position). With no pieces it is an empty partial update, reported
  // by the decoder's OnFieldEmptyPartialUpdate.
  bool AddFieldPartialUpdate(const std::string& strFieldId, const PartialUpdatePiece* pPieces,
                             std::uint32_t nPieces);

  // Ends the message with FS. Refused before any field has been added.
  bool EndInsert();

  // The message so far: complete after EndInsert. Valid until the next
  // non-const call on this encoder.
  const unsigned char* GetData() const { return m_vecMessage.data(); }
  std::uint32_t GetLength() const { return static_cast<std::uint32_t>(m_vecMessage.size()); }

  // The reason for the last refusal, eNone after a call that succeeded.
  ERefusal GetRefusal() const { return m_eRefusal; }
  // The last refusal as a sentence naming the header or the field, "" after
  // a call that succeeded. Valid until the next non-const call.
  const char* GetRefusalText() const { return m_strRefusalText.c_str(); }

  // The number of bytes that `nLength` bytes of plain data are written in,
  // as a value or as the data of a piece, with the current compression
  // setting: the length of exactly what an accepted Add call writes.
  std::uint32_t EncodedDataLength(const unsigned char* pData, std::uint32_t nLength) const;
  // The number of bytes that a run of `nRun` bytes `chByte` is written in.
  // Data costs the sum over its runs of equal bytes.
  std::uint32_t EncodedRunLength(std::uint32_t nRun, unsigned char chByte) const;
  // The same for a byte that is none of the dialect's control bytes.
  std::uint32_t EncodedRunLength(std::uint32_t nRun) const;

  // Whether the dialect can carry a partial update of `nPieces` pieces
  // (see Dialects above); when false, AddFieldPartialUpdate refuses it with
  // eDialectCannotCarry.
  bool CanWritePieces(std::uint32_t nPieces) const;

  // The number of bytes of the position sequence that starts a piece at
  // `nPosition` (0 to 99): the CSI, the digits and the terminator.
  std::uint32_t PositionSequenceLength(std::uint32_t nPosition) const;

 private:
  enum class EState { eIdle, eFields, eEnded };

  // The control bytes that the encoder writes, taken from the parser, and
  // what they allow.
  struct Dialect {
    unsigned char achCSI[2];
    std::uint32_t nCSILength;
    unsigned char chPositionTerminator;
    unsigned char chRepeatTerminator;
    bool bCompressible;   // repeat sequences read back wherever they stand
    bool bCarriesPieces;  // a partial update of one piece can be written
  };

  // How a written value reads back with the parser.
  enum class EReadBack { eAsGiven, eTooLong, eAsPartialUpdate, eExpanded, eOther };

  bool Refuse(ERefusal eRefusal, const std::string& strText);
  bool Accept();
  // The fewest count digits that a repeat sequence of `chByte` may have; 0
  // when runs of it are written plain.
  std::uint32_t CountDigits(unsigned char chByte) const;
  // Writes RS, the identifier and US; refuses a bad identifier.
  bool WriteFieldId(const std::string& strFieldId);
  void WriteCSI();
  void WritePositionSequence(std::uint32_t nPosition);
  // Appends data as EncodedDataLength counts it; true when it wrote a
  // repeat sequence.
  bool WriteData(const unsigned char* pData, std::uint32_t nLength);
  // Writes a run of `nRun` bytes at `pOut`, as repeat sequences where that is
  // shorter; returns the end of what it wrote.
  unsigned char* WriteRun(unsigned char* pOut, unsigned char chByte, std::uint32_t nRun) const;
  // Writes a value or pieces from `nStart` on and reads them back as the
  // decoder would.
  EReadBack WriteValue(std::size_t nStart, const unsigned char* pData, std::uint32_t nLength);
  EReadBack WritePieces(std::size_t nStart, const PartialUpdatePiece* pPieces,
                        std::uint32_t nPieces);
  EReadBack ReadBackPieces(std::size_t nStart, const PartialUpdatePiece* pPieces,
                           std::uint32_t nPieces);
  // The first piece from which the pieces, written from `nStart` on, no
  // longer read back, or whose data holds the first byte of the CSI.
  std::uint32_t FirstUnreadablePiece(std::size_t nStart, const PartialUpdatePiece* pPieces,
                                     std::uint32_t nPieces);

  CVellineParser m_parser;  // reads every value back before it is kept
  Dialect m_dialect;
  bool m_bCompress;
  EState m_eState;
  std::uint32_t m_nFields;  // fields in the message so far
  ERefusal m_eRefusal;
  std::string m_strRefusalText;
  std::vector<unsigned char> m_vecMessage;
  // Scratch of the read-back; capacity kept.
  std::vector<unsigned char> m_vecOctets;
  std::vector<CVellineParser::PartialUpdatePosition> m_vecPositions;
};

#endif  // VELLINEUTILS_FEED_KEST_VELLINE_ENCODER_H_
