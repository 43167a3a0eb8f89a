/*
 * Checks which update CPageRowUpdate picks for a pair of rows, where its pieces lie and how many
 * bytes it counts for them. Fixed cases compare the kind, the pieces as "position/length" texts
 * and the cost; random rows go through CheckRowUpdate, where an empty string means success. The
 * costs depend on the encoder, so each test sets up the dialect and compression first and then
 * chooses. Objects are reused between choices, which also shows that nothing of an earlier result
 * remains.
 */
#include "vellineutils/page/page_row_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/testing/recording_decoder.h"
#include "vellineutils/testing/row_update_check.h"

namespace {

typedef CPageRowUpdate U;

const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}

CVellineParser Parser(bool bTwoByteCSI) {
  CVellineParser parser = feed_testing::MakeFeedParser();
  parser.SetUseTwoByteCSI(bTwoByteCSI);
  return parser;
}

U::EKind Choose(U& update, const CKestVellineEncoder& encoder, const std::string& strOld,
                const std::string& strNew, bool bPiecesAllowed = true) {
  return update.Choose(encoder, Bytes(strOld), std::uint32_t(strOld.size()), Bytes(strNew),
                       std::uint32_t(strNew.size()), bPiecesAllowed);
}

// "position/length" for each piece.
std::vector<std::string> PieceTexts(const U& update) {
  std::vector<std::string> vecTexts;
  for (const U::PageRowPiece& piece : update.GetPieces()) {
    vecTexts.push_back(std::to_string(piece.nPosition) + "/" + std::to_string(piece.nLength));
  }
  return vecTexts;
}

// Every character one higher.
std::string Shifted(std::string strRow) {
  // Each byte differs from the old one, so the whole row is one changed span. A piece would cost 4
  // + 49 bytes against 49 for the full row.
  for (char& ch : strRow) ++ch;
  return strRow;
}

TEST(CPageRowUpdate, ChoosesNothingTheFullRowOrPieces) {
  const std::string strOld = "EUR/USD   1.0842  1.0846  HIGH 1.0901  LOW 1.0790";
  struct Case {
    const char* szName;
    std::string strNew;
    bool bPiecesAllowed;
    U::EKind eKind;
    std::vector<std::string> vecPieces;
    std::uint32_t nCost;
  } const c_aCases[] = {
      {"equal", strOld, true, U::eUnchanged, {}, 0},
      {"the first column",
       "GBP/USD   1.0842  1.0846  HIGH 1.0901  LOW 1.0790",
       true,
       U::ePieces,
       {"1/3"},
       4 + 3},
      {"two changes far apart",
       "EUR/USD   1.0843  1.0846  HIGH 1.0901  LOW 1.0791",
       true,
       U::ePieces,
       {"16/1", "49/1"},
       6 + 6},
      // Separately 6 + 6; as one piece 5 + 3.
      {"close changes merged",
       "EUR/USD   1.0943  1.0846  HIGH 1.0901  LOW 1.0790",
       true,
       U::ePieces,
       {"14/3"},
       5 + 3},
      {"not allowed",
       "EUR/USD   1.0843  1.0846  HIGH 1.0901  LOW 1.0790",
       false,
       U::eFullRow,
       {},
       std::uint32_t(strOld.size())},
      {"every column changed",
       Shifted(strOld),
       true,
       U::eFullRow,
       {},
       std::uint32_t(strOld.size())},
      {"another length", strOld + " ", true, U::eFullRow, {}, std::uint32_t(strOld.size() + 1)},
  };
  // The longest run in these rows is three equal bytes, shorter than a repeat sequence, so data
  // costs here are plain character counts. A position costs ESC, [, its digits and a terminator: 4
  // bytes up to position 9, 5 from 10 on.
  const CKestVellineEncoder encoder(Parser(true));
  // One object serves all cases, so a case that expects no pieces, such as "not allowed", fails if
  // those of the case before it are still there.
  U update;
  for (const Case& c : c_aCases) {
    EXPECT_EQ(Choose(update, encoder, strOld, c.strNew, c.bPiecesAllowed), c.eKind) << c.szName;
    EXPECT_EQ(update.GetKind(), c.eKind) << c.szName;
    EXPECT_EQ(PieceTexts(update), c.vecPieces) << c.szName;
    EXPECT_EQ(update.GetCost(), c.nCost) << c.szName;
  }
}

TEST(CPageRowUpdate, CountsCompressionInTheCosts) {
  // A blank row that gets a word: the piece costs 4 + 4, the row 4 + 6.
  const std::string strBlank(64, ' ');
  // The 60 blanks take six bytes: one blank, then ESC [ 60 b. The repeat count covers the whole
  // run, including the byte written before it.
  const std::string strWord = "WORD" + std::string(60, ' ');
  CKestVellineEncoder encoder(Parser(true));
  U update;
  EXPECT_EQ(Choose(update, encoder, strBlank, strWord), U::ePieces);
  EXPECT_EQ(update.GetCost(), 4u + 4u);
  // Clearing a full row: six bytes whole, 4 + 6 as a piece.
  EXPECT_EQ(Choose(update, encoder, std::string(64, 'X'), strBlank), U::eFullRow);
  EXPECT_EQ(update.GetCost(), 6u);
  // Without compression the data is 64 bytes either way, so the position sequence makes a piece
  // dearer: 68 against 64.
  encoder.SetCompression(false);
  EXPECT_EQ(Choose(update, encoder, std::string(64, 'X'), strBlank), U::eFullRow);
  EXPECT_EQ(update.GetCost(), 64u);
  // A run inside a piece is compressed too.
  encoder.SetCompression(true);
  // Whole, the row would take two compressed runs, 6 + 6 bytes; the piece needs 4 for its position
  // and 6 for the 30 blanks.
  EXPECT_EQ(
      Choose(update, encoder, std::string(64, 'X'), std::string(30, ' ') + std::string(34, 'X')),
      U::ePieces);
  EXPECT_EQ(PieceTexts(update), std::vector<std::string>{"1/30"});
  EXPECT_EQ(update.GetCost(), 4u + 6u);
}

// A row of `nLength` bytes drawn from `strBytes`.
std::string RandomRow(std::mt19937& random, const std::string& strBytes, std::size_t nLength) {
  // strBytes must not be empty, since its size is the divisor here. A byte that stands in it twice
  // is drawn twice as often, which makes runs of blanks likely.
  std::string strRow(nLength, ' ');
  for (char& ch : strRow) ch = strBytes[random() % strBytes.size()];
  return strRow;
}

TEST(CPageRowUpdate, IsTheCheapestAndDecodesToTheNewRow) {
  // The feed's dialects, and others whose control bytes coincide, are digits
  // or stand in the rows; rows of 64 columns, and of 120, whose far columns
  // only pieces from column 99 or before reach.
  const feed_testing::DialectBytes c_aDialects[] = {
      {0x9B, 0x1B, 0x5B, 0x60, 0x62, true},  {0x9B, 0x1B, 0x5B, 0x60, 0x62, false},
      {0x27, 0x27, 0x27, 0x27, 0x27, true},  {0x9B, 0x0A, 0xFF, 0xFF, 0xFF, true},
      {'0', 0x1B, 0x5B, 0x60, 0x62, false},  {0x9B, 0x1B, 0x5B, 0x60, '0', false},
      {0xFF, 0x1B, 0x5B, 0xFF, 0x62, false}, {0x9B, 0x1B, 0x5B, 0x60, 0x60, false},
      {0x9B, 0x20, 0x20, 0x60, 0x62, true},
  };
  std::mt19937 random(15);
  for (int nRound = 0; nRound < 6000; ++nRound) {
    const feed_testing::DialectBytes& dialect =
        c_aDialects[nRound % (sizeof c_aDialects / sizeof c_aDialects[0])];
    CKestVellineEncoder encoder(dialect.Parser());
    encoder.SetCompression(nRound % 3 != 0);
    // The second set brings the digit 0 into the rows, which is also a control byte in two of the
    // dialects above.
    const std::string strBytes = nRound % 2 == 0 ? "  AB-." : "  A0.";
    const std::size_t nColumns = nRound % 4 == 0 ? 120 : 64;
    const std::string strOld = RandomRow(random, strBytes, nColumns);
    std::string strNew = strOld;
    for (unsigned k = random() % 12; k > 0; --k) {
      const std::size_t nAt = random() % nColumns;
      const std::size_t nLength = 1 + random() % (random() % 4 == 0 ? 20 : 3);
      // Replaces exactly as many characters as it removes, clipped at the row's end. The length
      // must not change, because rows of different lengths are sent whole and no piece would be
      // tried.
      strNew.replace(nAt, std::min(nLength, nColumns - nAt),
                     RandomRow(random, strBytes, std::min(nLength, nColumns - nAt)));
    }
    // The round and both rows go into the message, so that a failure can be replayed as a fixed
    // case.
    ASSERT_EQ(feed_testing::CheckRowUpdate(encoder, dialect, strOld, strNew), "")
        << nRound << ": " << strOld << "|" << strNew;
  }
}

TEST(CPageRowUpdate, StartsPiecesWhereverThatIsCheapest) {
  const feed_testing::DialectBytes c_oneByte = {0x9B, 0x1B, 0x5B, 0x60, 0x62, false};
  const feed_testing::DialectBytes c_twoByte = {0x9B, 0x1B, 0x5B, 0x60, 0x62, true};
  // ABCDE fills columns 10 to 14. With the one-byte CSI a piece from column 10 costs 4 + 4 bytes,
  // one from column 9 only 3 + 4: it saves a digit, and the extra blank just makes the run 6
  // instead of 5.
  const std::string strKeep =
      std::string(9, ' ') + "ABCDE" + std::string(20, ' ') + "KEEP" + std::string(26, ' ');
  const std::string strBlanked = std::string(34, ' ') + "KEEP" + std::string(26, ' ');
  const std::string strDots(120, '.');
  // The X is in column 111, and 99 is the last position a piece can have, so the piece takes in
  // the 12 dots of columns 99 to 110 as well: 13 characters.
  const std::string strFar = std::string(110, '.') + "X" + std::string(9, '.');
  std::string strEnds(64, 'X');
  // Columns 2 and 60 change. Where only one piece is allowed it must span both, 59 characters, and
  // without repeat sequences it costs 4 + 59 = 63, one byte less than the full row.
  strEnds[1] = strEnds[59] = '-';
  struct Case {
    const char* szName;
    feed_testing::DialectBytes dialect;
    bool bCompress;
    std::string strOld;
    std::string strNew;
    U::EKind eKind;
    std::vector<std::string> vecPieces;
    std::string strWritten;  // the field's value as the encoder writes it
  } const c_aCases[] = {
      // A piece from an unchanged column: position 9, and its space joins the run.
      {"a start before the change, one-byte CSI",
       c_oneByte,
       true,
       strKeep,
       strBlanked,
       U::ePieces,
       {"9/6"},
       "\x9b"
       "9` \x9b"
       "6b"},
      {"a start before the change, two-byte CSI",
       c_twoByte,
       true,
       strKeep,
       strBlanked,
       U::ePieces,
       {"9/6"},
       "\x1b[9` \x1b[6b"},
      // Column 111 is reached from column 99.
      {"beyond 99, plain",
       c_oneByte,
       false,
       strDots,
       strFar,
       U::ePieces,
       {"99/13"},
       "\x9b"
       "99`" +
           std::string(12, '.') + "X"},
      {"beyond 99, compressed",
       c_oneByte,
       true,
       strDots,
       strFar,
       U::ePieces,
       {"99/13"},
       "\x9b"
       "99`.\x9b"
       "12bX"},
      // Control bytes that coincide: no repeat sequences, so 40 bytes whole.
      {"P, R and the CSI alike",
       {0x27, 0x27, 0x27, 0x27, 0x27, true},
       true,
       std::string(64, ' '),
       std::string(40, ' '),
       U::eFullRow,
       {},
       std::string(40, ' ')},
      // P equal to R carries one piece only: one from column 2 to 60.
      {"one piece at most",
       {0x9B, 0x1B, 0x5B, 0x60, 0x60, true},
       true,
       std::string(64, 'X'),
       strEnds,
       U::ePieces,
       {"2/59"},
       "\x1b[2`" + strEnds.substr(1, 59)},
  };
  U update;
  for (const Case& c : c_aCases) {
    CKestVellineEncoder encoder(c.dialect.Parser());
    encoder.SetCompression(c.bCompress);
    EXPECT_EQ(Choose(update, encoder, c.strOld, c.strNew), c.eKind) << c.szName;
    EXPECT_EQ(PieceTexts(update), c.vecPieces) << c.szName;
    EXPECT_EQ(update.GetCost(), c.strWritten.size()) << c.szName;
    // Must come before the reads below: Choose takes the encoder as const, so it is this call that
    // leaves the written update in it.
    EXPECT_EQ(feed_testing::CheckRowUpdate(encoder, c.dialect, c.strOld, c.strNew), "") << c.szName;
    // Keeps the range below valid: with fewer than nine bytes its end would lie before its start.
    ASSERT_GT(encoder.GetLength(), 8u) << c.szName;
    // Leaves out eight bytes in front and one at the end, so that only the field's value is
    // compared.
    EXPECT_EQ(std::string(encoder.GetData() + 8, encoder.GetData() + encoder.GetLength() - 1),
              c.strWritten)
        << c.szName;
  }
}

TEST(CPageRowUpdate, ReachesColumnsBeyond99OnlyFromAPieceThatStartsBefore) {
  CKestVellineEncoder encoder(Parser(true));
  // Makes the costs plain character counts, so the far changes are judged by distance alone.
  encoder.SetCompression(false);
  std::string strOld;
  while (strOld.size() < 120) strOld += "ABCDEFGHIJ";
  std::string strNew = strOld;
  strNew[109] = '-';  // column 110
  U update;
  EXPECT_EQ(Choose(update, encoder, strOld, strNew), U::ePieces);
  EXPECT_EQ(PieceTexts(update), std::vector<std::string>{"99/12"});
  // Column 3 gets its own piece: 4 + 1 and 5 + 12 make 22 bytes, while a single piece from column
  // 3 to 110 would take 4 + 108.
  strNew[2] = '-';
  EXPECT_EQ(Choose(update, encoder, strOld, strNew), U::ePieces);
  EXPECT_EQ(PieceTexts(update), (std::vector<std::string>{"3/1", "99/12"}));
  strNew = strOld;
  // The change starts at column 99 itself, so the piece needs no unchanged column before it.
  strNew.replace(98, 3, "---");
  EXPECT_EQ(Choose(update, encoder, strOld, strNew), U::ePieces);
  EXPECT_EQ(PieceTexts(update), std::vector<std::string>{"99/3"});
}

}  // namespace
