// A field's value as the decoder makes it from the raw bytes that the pull
// reader gives (insert_reader.h): its repeat sequences expanded, and a
// partial update split into its pieces.
//
//   CFieldValue value;
//   for (const SInsertField& field : reader) {
//     value.Read(field, parser);
//     if (value.Kind() == CFieldValue::ePieces) {
//       for (const SFieldPiece& piece : value.Pieces()) { ... piece.nPosition ... }
//     }
//   }
//
// A value keeps its buffers from one Read to the next, so a warm one reads
// without allocating. Views stay valid until the next Read or destruction.
#ifndef VELLINEUTILS_FEED_FIELD_VALUE_H_
#define VELLINEUTILS_FEED_FIELD_VALUE_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "vellineutils/export.h"
#include "vellineutils/feed/insert_reader.h"
#include "vellineutils/feed/velline_parser.h"

namespace insert_format {

// One piece of a partial update: its position (0 to 99) and its data.
struct SFieldPiece {
  std::uint32_t nPosition = 0;  // the position the piece starts at
  std::string_view data;        // the piece's bytes, in the reader's or the value's buffer
};

// The value of one field of a CInsertReader, read through a parser: a full
// value with its repeat sequences expanded, or the pieces of a partial
// update. Keeps its buffers from field to field.
class VELLINEUTILS_API CFieldValue {
 public:
  // What the field holds.
  enum EKind {
    eValue,               // a full value: Value()
    ePieces,              // a partial update: Pieces(), in message order
    eEmptyPartialUpdate,  // a partial update without pieces
    eUndecodable,         // a partial update with data before its first position
    eNoValue              // the field's value never ended (SInsertField::bHasValue)
  };

  // Reads the value of `field` with `parser`.
  void Read(const SInsertField& field, const CVellineParser& parser);

  // The step that Read and the decoder share: tells a partial update from a
  // full value in the `nRaw` raw bytes at `pRaw`, and expands them (into
  // `vecOctets` only when they hold a repeat sequence) to `*ppValue` and
  // `*pnValue`, an empty value as one byte 0. For a partial update
  // `vecPositions` receives its pieces. Returns eValue, ePieces,
  // eEmptyPartialUpdate or eUndecodable.
  static EKind Expand(const unsigned char* pRaw, std::uint32_t nRaw, const CVellineParser& parser,
                      std::vector<unsigned char>& vecOctets,
                      std::vector<CVellineParser::PartialUpdatePosition>& vecPositions,
                      const unsigned char** ppValue, std::uint32_t* pnValue);

  // What the field read last holds.
  EKind Kind() const { return m_eKind; }
  // eValue: the expanded bytes. An empty value is empty here; the decoder's
  // events give it as one byte 0.
  std::string_view Value() const { return m_value; }
  const std::vector<SFieldPiece>& Pieces() const { return m_vecPieces; }

 private:
  EKind m_eKind = eNoValue;
  std::string_view m_value;
  std::vector<unsigned char> m_vecOctets;
  std::vector<CVellineParser::PartialUpdatePosition> m_vecPositions;
  std::vector<SFieldPiece> m_vecPieces;
};

// The position of a piece, from its one or two digits.
VELLINEUTILS_API std::uint32_t PiecePosition(const unsigned char* pValue,
                                             const CVellineParser::PartialUpdatePosition& piece);

}  // namespace insert_format

#endif  // VELLINEUTILS_FEED_FIELD_VALUE_H_
