/*
 * Keeps a page as one block of bytes, row after row, and writes full values and partial updates
 * into it. Both writers find their row through RowIn, which turns a 1-based row number into a
 * pointer or null, then cut the input to the room left in the row. That cut is what keeps a write
 * from spilling into the next row.
 */
#include "vellineutils/page/page_image.h"

#include <algorithm>
#include <cstring>

#include "vellineutils/page/page_row_update.h"

namespace {

const unsigned char c_chSpace = ' ';

// The highest row number of the dictionary's page fields of width `nWidth`.
std::uint32_t HighestRow(const CAppendixA& dictionary, std::uint32_t nWidth) {
  std::uint32_t nRows = 0;
  for (const CAppendixA::FidMap::value_type& entry : dictionary) {
    const Appendix_AItem& item = *entry.second;
    // The sign is tested before the casts, since a negative row number would turn into a huge
    // unsigned one and win the maximum.
    if (item.nPageRow > 0 && static_cast<std::uint32_t>(item.nPageWidth) == nWidth) {
      nRows = std::max(nRows, static_cast<std::uint32_t>(item.nPageRow));
    }
  }
  return nRows;
}

// The row `nRow` of `vecCells`, rows of `nWidth` bytes, `nRows` of them; null
// outside.
template <typename Cells>
auto RowIn(Cells& vecCells, std::uint32_t nWidth, std::uint32_t nRows, std::uint32_t nRow)
    -> decltype(vecCells.data()) {
  // Row 0 must be refused here, or nRow - 1 below would wrap. With width 80, row 3 starts at byte
  // 160.
  if (nRow == 0 || nRow > nRows) return nullptr;
  return vecCells.data() + static_cast<std::size_t>(nRow - 1) * nWidth;
}

}  // namespace

CPageImage::CPageImage(std::uint32_t nWidth, std::uint32_t nRows)
    : m_nWidth(nWidth),
      m_nRows(nRows),
      m_vecCells(static_cast<std::size_t>(nWidth) * nRows, c_chSpace) {}

CPageImage::CPageImage(const CAppendixA& dictionary, std::uint32_t nWidth)
    : CPageImage(nWidth, HighestRow(dictionary, nWidth)) {}

const unsigned char* CPageImage::GetRow(std::uint32_t nRow) const {
  return RowIn(m_vecCells, m_nWidth, m_nRows, nRow);
}

std::uint32_t CPageImage::RowOf(const Appendix_AItem& item) const {
  // Tests the sign first, so that the cast below sees positive rows only; 0 can mean "none"
  // because rows count from 1.
  if (item.nPageRow <= 0 || static_cast<std::uint32_t>(item.nPageWidth) != m_nWidth) return 0;
  const std::uint32_t nRow = static_cast<std::uint32_t>(item.nPageRow);
  return nRow <= m_nRows ? nRow : 0;
}

CPageImage::EApplied CPageImage::SetRow(std::uint32_t nRow, const unsigned char* pData,
                                        std::uint32_t nLength) {
  unsigned char* pRow = RowIn(m_vecCells, m_nWidth, m_nRows, nRow);
  if (!pRow) return eNoSuchRow;
  const std::uint32_t nKept = std::min(nLength, m_nWidth);
  // An empty value may come with a null pData, which memcpy must not be given even for zero bytes;
  // the row then becomes all spaces.
  if (nKept > 0) std::memcpy(pRow, pData, nKept);
  std::memset(pRow + nKept, c_chSpace, m_nWidth - nKept);
  return nKept < nLength ? eCut : eApplied;
}

CPageImage::EApplied CPageImage::ApplyPieces(std::uint32_t nRow,
                                             const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                                             std::uint32_t nCount) {
  unsigned char* pRow = RowIn(m_vecCells, m_nWidth, m_nRows, nRow);
  if (!pRow) return eNoSuchRow;
  // The local variable hides the enumerator of the same name, hence the qualified initializer.
  EApplied eApplied = CPageImage::eApplied;
  for (std::uint32_t i = 0; i < nCount; ++i) {
    const CKestVellineEncoder::PartialUpdatePiece& piece = pPieces[i];
    // Limiting the offset to the width keeps the subtraction below from wrapping. With width 80, a
    // piece of 5 bytes at offset 78 keeps 2 and reports eCut; one at offset 90 keeps none.
    const std::uint32_t nOffset = std::min(CPageRowUpdate::ColumnOffset(piece.nPosition), m_nWidth);
    const std::uint32_t nKept = std::min(piece.nLength, m_nWidth - nOffset);
    if (nKept > 0) std::memcpy(pRow + nOffset, piece.pData, nKept);
    // Set but never reset, so one cut piece marks the whole call even if later pieces fit.
    if (nKept < piece.nLength) eApplied = eCut;
  }
  return eApplied;
}

// Overwrites the cells in place without resizing, so pointers from GetRow stay valid.
void CPageImage::Clear() { std::fill(m_vecCells.begin(), m_vecCells.end(), c_chSpace); }
