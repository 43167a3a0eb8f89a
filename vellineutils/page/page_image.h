// A page as its subscribers see it: the rows of one page record, each as wide
// as the page, as the full values and partial updates of its row fields
// leave them.
//
// A row field is a page field of the dictionary (ROWww_r: width ww, row r;
// appendix_a_item.h). An image made from the dictionary holds the rows 1 to
// the highest row number of its page fields of the image's width; every row
// starts as spaces. Pieces are placed as CPageRowUpdate places them
// (CPageRowUpdate::ColumnOffset), so the image is the exact inverse of the
// update: applying to an old row the update that Choose gives for a new row
// yields the new row.
//
// Nothing is ever written outside a row: a value longer than the row and a
// piece that runs past the row's end are cut, and the call says so.
//
// Threads: different images may be used at the same time; one image is used
// by one thread at a time.
#ifndef VELLINEUTILS_PAGE_PAGE_IMAGE_H_
#define VELLINEUTILS_PAGE_PAGE_IMAGE_H_

#include <cstdint>
#include <vector>

#include "vellineutils/dictionary/appendix_a.h"
#include "vellineutils/dictionary/appendix_a_item.h"
#include "vellineutils/export.h"
#include "vellineutils/feed/kest_velline_encoder.h"

class VELLINEUTILS_API CPageImage {
 public:
  // What applying an update did.
  enum EApplied {
    eApplied = 0,   // the update fit in its row
    eCut = 1,       // bytes past the row's end were dropped; the rest is written
    eNoSuchRow = 2  // the image holds no such row: nothing changed
  };

  // `nRows` rows of `nWidth` spaces each.
  CPageImage(std::uint32_t nWidth, std::uint32_t nRows);
  // The geometry that `dictionary` gives its page fields of width `nWidth`:
  // rows of that width, as many as the highest row number among those
  // fields (none when it holds none). Walks the dictionary's FID index once.
  CPageImage(const CAppendixA& dictionary, std::uint32_t nWidth);

  // The width of a row, and the number of rows.
  std::uint32_t GetWidth() const { return m_nWidth; }
  std::uint32_t GetRowCount() const { return m_nRows; }

  // The GetWidth() bytes of row `nRow` (1 to GetRowCount()), valid until the
  // image is destroyed or assigned; null for a row the image does not hold.
  const unsigned char* GetRow(std::uint32_t nRow) const;

  // The row that `item` is in this image: its page row when it is a page
  // field of the image's width and the image holds that row; otherwise 0.
  std::uint32_t RowOf(const Appendix_AItem& item) const;

  // Sets row `nRow` to the full value of `nLength` bytes at `pData`: a
  // shorter value is followed by spaces, a longer one is cut to the row's
  // width (eCut).
  EApplied SetRow(std::uint32_t nRow, const unsigned char* pData, std::uint32_t nLength);

  // Writes the `nCount` pieces of a partial update into row `nRow`, in the
  // order given: each piece's bytes from the column its position names,
  // replacing what is there. A piece that runs past the row's end keeps the
  // bytes that fit (eCut when any piece was cut); no pieces change nothing.
  EApplied ApplyPieces(std::uint32_t nRow, const CKestVellineEncoder::PartialUpdatePiece* pPieces,
                       std::uint32_t nCount);

  // Every row back to spaces.
  void Clear();

 private:
  std::uint32_t m_nWidth;
  std::uint32_t m_nRows;
  std::vector<unsigned char> m_vecCells;  // the rows one after the other
};

#endif  // VELLINEUTILS_PAGE_PAGE_IMAGE_H_
