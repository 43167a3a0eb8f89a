// The cheapest update of a page row: given the old and the new text of a row,
// chooses between sending nothing, the full row, or pieces of it, whichever
// the encoder writes in the fewest bytes.
//
// Positions count columns from 1: the piece at position n starts at the
// row's n-th character, so position 1 is the first character and the piece's
// data is the new row from offset n - 1. This is the one convention of the
// library for placing pieces in a row, which the page and record images and
// the checker share (a reader that meets position 0 places it at column 1 as
// well; this update never writes it).
//
// A piece costs its position sequence (CSI, one or two digits, terminator)
// and its data as the encoder writes it; changes close to each other are sent
// as one piece when that is cheaper than two, and a piece starts in an
// unchanged column before its change when that is cheaper (a position of
// one digit, or a run of equal bytes joined). The choice is the cheapest of
// all. Pieces can only replace characters, so rows of different lengths are
// sent whole, and columns beyond 99 are reached by a piece that starts at or
// before column 99. In a dialect that carries no partial update (see
// CKestVellineEncoder::CanWritePieces) the row is sent whole, and where it
// carries one piece only, at most one piece is chosen.
//
// Threads: different objects may work at the same time; one object is used by
// one thread at a time.
#ifndef VELLINEUTILS_PAGE_PAGE_ROW_UPDATE_H_
#define VELLINEUTILS_PAGE_PAGE_ROW_UPDATE_H_

#include <cstdint>
#include <vector>

#include "vellineutils/export.h"
#include "vellineutils/feed/kest_velline_encoder.h"

class VELLINEUTILS_API CPageRowUpdate {
 public:
  // What to send.
  enum EKind {
    eUnchanged = 0,  // the rows are equal: nothing to send
    eFullRow = 1,    // send the new row as a full value
    ePieces = 2      // send the pieces as a partial update
  };

  // One piece: `nLength` characters of the new row from offset
  // `nPosition` - 1, placed at column `nPosition`.
  struct PageRowPiece {
    std::uint32_t nPosition;  // the column the piece starts at, from 1
    std::uint32_t nLength;    // the number of characters
  };

  CPageRowUpdate();

  // The offset into a row of the first character of the piece at
  // `nPosition`: positions count columns from 1, and a position 0 stands
  // for column 1 as well. Every reader and writer of pieces places them by
  // this rule.
  static std::uint32_t ColumnOffset(std::uint32_t nPosition) {
    return nPosition > 1 ? nPosition - 1 : 0;
  }

  // Chooses the update from the `nOld` bytes at `pOld` to the `nNew` bytes at
  // `pNew`, with the costs of `encoder` (its dialect and compression setting).
  // Pieces are considered only when `bPiecesAllowed` is true (the field may
  // be partially updated). Keeps its result and scratch, so a reused object
  // chooses without allocating.
  EKind Choose(const CKestVellineEncoder& encoder, const unsigned char* pOld, std::uint32_t nOld,
               const unsigned char* pNew, std::uint32_t nNew, bool bPiecesAllowed);

  // The result of the last Choose: the kind, the pieces in column order
  // (empty unless ePieces), and the bytes the value takes as written (0 for
  // eUnchanged): exactly what the encoder then writes for it.
  EKind GetKind() const { return m_eKind; }
  const std::vector<PageRowPiece>& GetPieces() const { return m_vecPieces; }
  std::uint32_t GetCost() const { return m_nCost; }

  // The pieces of the last Choose as the encoder takes them, pointing into
  // `pNew`, the row given to Choose.
  void GetEncoderPieces(const unsigned char* pNew,
                        std::vector<CKestVellineEncoder::PartialUpdatePiece>& vecPieces) const;

 private:
  // A span of changed columns, as offsets into the rows.
  struct Span {
    std::uint32_t nBegin;
    std::uint32_t nEnd;
  };

  // Notes the runs of equal bytes of the new row, for DataCost.
  void IndexRuns(const CKestVellineEncoder& encoder, const unsigned char* pNew, std::uint32_t nNew);
  // The bytes that the new row's data from nBegin to nEnd takes as written.
  std::uint32_t DataCost(const CKestVellineEncoder& encoder, const unsigned char* pNew,
                         std::uint32_t nBegin, std::uint32_t nEnd) const;
  // Fills m_vecBest and m_vecFrom for the changed spans, with pieces that
  // begin with one of the first `nFirstSpans` spans.
  void FindCheapestPieces(const CKestVellineEncoder& encoder, const unsigned char* pNew,
                          std::size_t nFirstSpans);

  EKind m_eKind;
  std::uint32_t m_nCost;
  std::vector<PageRowPiece> m_vecPieces;
  // Scratch: the changed spans, and per span the cheapest cost of the
  // pieces up to it and the column where its last piece begins; the runs of
  // equal bytes of the new row (the run of each byte, where each run
  // begins, and the written bytes of the runs before it).
  std::vector<Span> m_vecSpans;
  std::vector<std::uint32_t> m_vecBest;
  std::vector<std::uint32_t> m_vecFrom;
  std::vector<std::uint32_t> m_vecRunOf;
  std::vector<std::uint32_t> m_vecRunBegin;
  std::vector<std::uint32_t> m_vecRunPrefix;
};

#endif  // VELLINEUTILS_PAGE_PAGE_ROW_UPDATE_H_
