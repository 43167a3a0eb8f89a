/*
 * Checks that an image of fixed-width rows takes full values and positioned pieces, and that it
 * undoes what CPageRowUpdate chooses. The table tests build a fresh image for each case, fill row
 * 2, apply one value or one list of pieces, then compare the result code, that row and its
 * neighbours. The random test goes the whole way round: it chooses an update between two rows,
 * applies it to an image that holds the old one and expects the new one. Rows and positions count
 * from 1, and the byte helpers return pointers into their argument, which must outlive their use.
 */
#include "vellineutils/page/page_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vellineutils/page/page_row_update.h"
#include "vellineutils/testing/page_dictionary.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

typedef CKestVellineEncoder::PartialUpdatePiece Piece;

const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}
// Without this overload a C string would convert to a temporary std::string, and the pointer that
// PieceOf stores would dangle as soon as it returned.
const unsigned char* Bytes(const char* szText) {
  return reinterpret_cast<const unsigned char*>(szText);
}

// Reads a full width from the row without a null test, so nRow must be a row the image has.
std::string Row(const CPageImage& image, std::uint32_t nRow) {
  return std::string(reinterpret_cast<const char*>(image.GetRow(nRow)), image.GetWidth());
}

// The piece points into szData and ends at its first zero byte.
Piece PieceOf(std::uint32_t nPosition, const char* szData) {
  return Piece{nPosition, Bytes(szData), std::uint32_t(std::strlen(szData))};
}

TEST(CPageImage, TakesItsGeometryFromThePageFieldsOfItsWidth) {
  const auto pDictionary = velline_testing::PageDictionary();
  // The name follows the pattern of the 64-column rows, yet the case of width 64 still expects 14
  // rows and RowOf gives 0: a name alone makes no row.
  velline_testing::AddField(*pDictionary, "ROW64_20", 240, eInteger, 64);  // no page field
  struct Case {
    std::uint32_t nWidth;
    std::uint32_t nRows;
  } const c_aCases[] = {{64, 14}, {80, 25}, {40, 0}};
  for (const Case& c : c_aCases) {
    const CPageImage image(*pDictionary, c.nWidth);
    EXPECT_EQ(image.GetWidth(), c.nWidth);
    // Stops the test on a wrong count, because the loop below would hand a null row to Row if
    // there were fewer rows than expected.
    ASSERT_EQ(image.GetRowCount(), c.nRows) << c.nWidth;
    for (std::uint32_t n = 1; n <= c.nRows; ++n) {
      EXPECT_EQ(Row(image, n), std::string(c.nWidth, ' '));
    }
    EXPECT_EQ(image.GetRow(0), nullptr);
    // With no rows, as for width 40, this asks for row 1 and expects null too.
    EXPECT_EQ(image.GetRow(c.nRows + 1), nullptr);
  }
  const CPageImage page(*pDictionary, 64);
  EXPECT_EQ(page.RowOf(*pDictionary->GetItem("ROW64_3")), 3u);
  EXPECT_EQ(page.RowOf(*pDictionary->GetItem("ROW64_14")), 14u);
  EXPECT_EQ(page.RowOf(*pDictionary->GetItem("ROW80_3")), 0u);   // another width
  EXPECT_EQ(page.RowOf(*pDictionary->GetItem("ROW64_20")), 0u);  // not a page field
  EXPECT_EQ(page.RowOf(*pDictionary->GetItem("BID")), 0u);
  EXPECT_EQ(CPageImage(*pDictionary, 80).RowOf(*pDictionary->GetItem("ROW80_25")), 25u);
}

TEST(CPageImage, SetsARowPaddedOrCutToItsWidth) {
  const std::string strFull(10, 'F');
  struct Case {
    const char* szName;
    std::uint32_t nRow;
    std::string strValue;
    CPageImage::EApplied eApplied;
    std::string strRow;  // row 2 after the value
  } const c_aCases[] = {
      {"shorter", 2, "EUR", CPageImage::eApplied, "EUR       "},
      {"exact", 2, "0123456789", CPageImage::eApplied, "0123456789"},
      {"longer", 2, "0123456789AB", CPageImage::eCut, "0123456789"},
      {"empty", 2, "", CPageImage::eApplied, "          "},
      {"row 0", 0, "X", CPageImage::eNoSuchRow, strFull},
      {"past the last row", 4, "X", CPageImage::eNoSuchRow, strFull},
  };
  for (const Case& c : c_aCases) {
    // Row 2 lies between two blank rows, so a write that spills over either end shows up in row 1
    // or 3. Its F's tell padding from untouched columns: "EUR" must blank the seven after it, and
    // a refused row number must leave all ten.
    CPageImage image(10, 3);
    image.SetRow(2, Bytes(strFull), 10);
    EXPECT_EQ(image.SetRow(c.nRow, Bytes(c.strValue), std::uint32_t(c.strValue.size())), c.eApplied)
        << c.szName;
    EXPECT_EQ(Row(image, 2), c.strRow) << c.szName;
    EXPECT_EQ(Row(image, 1), std::string(10, ' ')) << c.szName;
    EXPECT_EQ(Row(image, 3), std::string(10, ' ')) << c.szName;
  }
}

TEST(CPageImage, WritesPiecesAtTheirColumnsAndCutsThemAtTheRowsEnd) {
  struct Case {
    const char* szName;
    std::vector<Piece> vecPieces;
    CPageImage::EApplied eApplied;
    std::string strRow;
  } const c_aCases[] = {
      {"none", {}, CPageImage::eApplied, "ABCDEFGHIJ"},
      {"position 1 is the first column", {PieceOf(1, "xy")}, CPageImage::eApplied, "xyCDEFGHIJ"},
      {"position 0 too", {PieceOf(0, "xy")}, CPageImage::eApplied, "xyCDEFGHIJ"},
      {"to the last column", {PieceOf(9, "xy")}, CPageImage::eApplied, "ABCDEFGHxy"},
      {"past the end", {PieceOf(9, "xyz")}, CPageImage::eCut, "ABCDEFGHxy"},
      {"starting past the end",
       {PieceOf(11, "x"), PieceOf(2, "y")},
       CPageImage::eCut,
       "AyCDEFGHIJ"},
      {"at position 99", {PieceOf(99, "x")}, CPageImage::eCut, "ABCDEFGHIJ"},
      {"in the order given",
       {PieceOf(3, "xxxx"), PieceOf(4, "y")},
       CPageImage::eApplied,
       "ABxyxxGHIJ"},
  };
  for (const Case& c : c_aCases) {
    CPageImage image(10, 2);
    image.SetRow(2, Bytes("ABCDEFGHIJ"), 10);
    // A cut is reported for the whole call even when a later piece fits: x at 11 is dropped, y at
    // 2 is still written, and the result is eCut. Pieces overwrite each other in turn: xxxx at 3
    // fills columns 3 to 6, then y at 4 replaces the second x.
    EXPECT_EQ(image.ApplyPieces(2, c.vecPieces.data(), std::uint32_t(c.vecPieces.size())),
              c.eApplied)
        << c.szName;
    EXPECT_EQ(Row(image, 2), c.strRow) << c.szName;
    EXPECT_EQ(Row(image, 1), std::string(10, ' ')) << c.szName;
  }
  CPageImage image(10, 2);
  const Piece piece = PieceOf(1, "x");
  EXPECT_EQ(image.ApplyPieces(3, &piece, 1), CPageImage::eNoSuchRow);
  image.SetRow(1, Bytes("ABC"), 3);
  image.Clear();
  EXPECT_EQ(Row(image, 1), std::string(10, ' '));
}

// Applying the update that CPageRowUpdate chooses turns the old row into the
// new one: rows of 64 columns and of more than 99, pieces allowed or not,
// both CSI forms, compressed or not.
TEST(CPageImage, IsTheInverseOfTheCheapestRowUpdate) {
  // The fixed seed brings a failing round back on the next run of the same build.
  std::mt19937 random(26);
  const std::string c_strLetters = "  AB-.9";
  for (int nRound = 0; nRound < 4000; ++nRound) {
    CVellineParser parser = feed_testing::MakeFeedParser();
    // The settings cycle by 2, 3 and 5, which share no factor, so each mix of CSI form,
    // compression and permission comes up once in 30 rounds.
    parser.SetUseTwoByteCSI(nRound % 2 == 0);
    CKestVellineEncoder encoder(parser);
    encoder.SetCompression(nRound % 3 != 0);
    const std::uint32_t nWidth = nRound % 4 == 0 ? 120 : 64;
    std::string strOld(nWidth, ' ');
    for (char& ch : strOld) ch = c_strLetters[random() % c_strLetters.size()];
    std::string strNew = strOld;
    // Up to 11 changes of 1 to 3 columns, or now and then up to 30, clipped at the row's end. No
    // change at all, or the same letters drawn again, leaves the rows equal and leads to
    // eUnchanged.
    for (unsigned k = random() % 12; k > 0; --k) {
      const std::size_t nAt = random() % nWidth;
      const std::size_t nLength = 1 + random() % (random() % 4 == 0 ? 30 : 3);
      for (std::size_t i = nAt; i < std::min<std::size_t>(nWidth, nAt + nLength); ++i) {
        strNew[i] = c_strLetters[random() % c_strLetters.size()];
      }
    }
    CPageImage image(nWidth, 1);
    ASSERT_EQ(image.SetRow(1, Bytes(strOld), nWidth), CPageImage::eApplied);
    CPageRowUpdate update;
    switch (update.Choose(encoder, Bytes(strOld), nWidth, Bytes(strNew), nWidth, nRound % 5 != 0)) {
      case CPageRowUpdate::eUnchanged:
        break;
      case CPageRowUpdate::eFullRow:
        ASSERT_EQ(image.SetRow(1, Bytes(strNew), nWidth), CPageImage::eApplied);
        break;
      case CPageRowUpdate::ePieces: {
        std::vector<Piece> vecPieces;
        // The pieces point into strNew, which must stay as it is until they are applied.
        update.GetEncoderPieces(Bytes(strNew), vecPieces);
        ASSERT_EQ(image.ApplyPieces(1, vecPieces.data(), std::uint32_t(vecPieces.size())),
                  CPageImage::eApplied);
        break;
      }
    }
    // For eUnchanged nothing was applied, so this also proves that the rows really were equal.
    ASSERT_EQ(Row(image, 1), strNew) << strOld;
  }
}

}  // namespace
