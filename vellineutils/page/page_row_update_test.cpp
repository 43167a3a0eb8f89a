#include "vellineutils/page/page_row_update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/testing/recording_decoder.h"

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
      {"the first column", "GBP/USD   1.0842  1.0846  HIGH 1.0901  LOW 1.0790", true, U::ePieces,
       {"1/3"}, 4 + 3},
      {"two changes far apart", "EUR/USD   1.0843  1.0846  HIGH 1.0901  LOW 1.0791", true,
       U::ePieces, {"16/1", "49/1"}, 6 + 6},
      // Separately 6 + 6; as one piece 5 + 3.
      {"close changes merged", "EUR/USD   1.0943  1.0846  HIGH 1.0901  LOW 1.0790", true,
       U::ePieces, {"14/3"}, 5 + 3},
      {"not allowed", "EUR/USD   1.0843  1.0846  HIGH 1.0901  LOW 1.0790", false, U::eFullRow,
       {}, std::uint32_t(strOld.size())},
      {"every column changed", Shifted(strOld), true, U::eFullRow, {},
       std::uint32_t(strOld.size())},
      {"another length", strOld + " ", true, U::eFullRow, {}, std::uint32_t(strOld.size() + 1)},
  };
  const CKestVellineEncoder encoder(Parser(true));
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
  const std::string strWord = "WORD" + std::string(60, ' ');
  CKestVellineEncoder encoder(Parser(true));
  U update;
  EXPECT_EQ(Choose(update, encoder, strBlank, strWord), U::ePieces);
  EXPECT_EQ(update.GetCost(), 4u + 4u);
  // Clearing a full row: six bytes whole, 4 + 6 as a piece.
  EXPECT_EQ(Choose(update, encoder, std::string(64, 'X'), strBlank), U::eFullRow);
  EXPECT_EQ(update.GetCost(), 6u);
  encoder.SetCompression(false);
  EXPECT_EQ(Choose(update, encoder, std::string(64, 'X'), strBlank), U::eFullRow);
  EXPECT_EQ(update.GetCost(), 64u);
  // A run inside a piece is compressed too.
  encoder.SetCompression(true);
  EXPECT_EQ(Choose(update, encoder, std::string(64, 'X'), std::string(30, ' ') +
                                                                std::string(34, 'X')),
            U::ePieces);
  EXPECT_EQ(PieceTexts(update), std::vector<std::string>{"1/30"});
  EXPECT_EQ(update.GetCost(), 4u + 6u);
}

// The cheapest of the full row and of every way to group the changed runs
// into pieces, found by trying them all.
std::uint32_t CheapestByTrial(const CKestVellineEncoder& encoder, const std::string& strOld,
                              const std::string& strNew) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> vecRuns;
  for (std::uint32_t i = 0; i < strNew.size(); ++i) {
    if (strOld[i] == strNew[i]) continue;
    if (!vecRuns.empty() && vecRuns.back().second == i) {
      ++vecRuns.back().second;
    } else {
      vecRuns.emplace_back(i, i + 1);
    }
  }
  std::uint32_t nBest = encoder.EncodedDataLength(Bytes(strNew), std::uint32_t(strNew.size()));
  const std::size_t nCuts = vecRuns.size() - 1;
  for (std::uint32_t nMask = 0; nMask < (1u << nCuts); ++nMask) {
    std::uint32_t nCost = 0;
    std::size_t nFirst = 0;
    for (std::size_t k = 0; k < vecRuns.size(); ++k) {
      if (k + 1 < vecRuns.size() && !(nMask & (1u << k))) continue;  // no cut after run k
      const std::uint32_t nBegin = vecRuns[nFirst].first;
      nCost += encoder.PositionSequenceLength(nBegin + 1) +
               encoder.EncodedDataLength(Bytes(strNew) + nBegin, vecRuns[k].second - nBegin);
      nFirst = k + 1;
    }
    nBest = std::min(nBest, nCost);
  }
  return nBest;
}

std::string Applied(const std::string& strOld, const std::vector<std::string>& vecEvents) {
  std::string strRow = strOld;
  for (const std::string& strEvent : vecEvents) {
    if (strEvent.rfind("piece:", 0) != 0) continue;
    const std::size_t nColon = strEvent.find(':', 6);
    const std::size_t nColumn = std::stoul(strEvent.substr(6, nColon - 6));
    const std::string strData = strEvent.substr(nColon + 1);
    strRow.replace(nColumn - 1, strData.size(), strData);
  }
  return strRow;
}

TEST(CPageRowUpdate, IsTheCheapestAndDecodesToTheNewRow) {
  std::mt19937 random(15);
  const std::string c_strLetters = "  AB-.";
  for (int nRound = 0; nRound < 3000; ++nRound) {
    const bool bTwoByteCSI = nRound % 2 == 0;
    CKestVellineEncoder encoder(Parser(bTwoByteCSI));
    encoder.SetCompression(nRound % 3 != 0);
    std::string strOld(64, ' ');
    for (char& ch : strOld) ch = c_strLetters[random() % c_strLetters.size()];
    std::string strNew = strOld;
    for (unsigned k = random() % 12; k > 0; --k) {
      const std::size_t nAt = random() % 64;
      const std::size_t nLength = 1 + random() % (random() % 4 == 0 ? 20 : 3);
      for (std::size_t i = nAt; i < std::min<std::size_t>(64, nAt + nLength); ++i) {
        strNew[i] = c_strLetters[random() % c_strLetters.size()];
      }
    }
    U update;
    const U::EKind eKind = Choose(update, encoder, strOld, strNew);
    if (strOld == strNew) {
      EXPECT_EQ(eKind, U::eUnchanged);
      continue;
    }
    ASSERT_EQ(update.GetCost(), CheapestByTrial(encoder, strOld, strNew)) << strOld << "|" << strNew;
    // Written and decoded, the update turns the old row into the new one,
    // in as many value bytes as it said.
    ASSERT_TRUE(encoder.BeginInsert("PAGE"));
    if (eKind == U::eFullRow) {
      ASSERT_TRUE(encoder.AddFieldValue("1", Bytes(strNew), 64));
    } else {
      std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
      update.GetEncoderPieces(Bytes(strNew), vecPieces);
      ASSERT_TRUE(encoder.AddFieldPartialUpdate("1", vecPieces.data(),
                                                std::uint32_t(vecPieces.size())));
    }
    EXPECT_EQ(encoder.GetLength(), 1 + 4 + 3 + update.GetCost());
    ASSERT_TRUE(encoder.EndInsert());
    feed_testing::RecordingDecoder decoder;
    ASSERT_TRUE(decoder.DecodeBytes(encoder.GetData(), encoder.GetLength(), Parser(bTwoByteCSI)));
    const std::string strGot = eKind == U::eFullRow ? decoder.m_vecEvents[1].substr(6)
                                                    : Applied(strOld, decoder.m_vecEvents);
    ASSERT_EQ(strGot, strNew);
  }
}

TEST(CPageRowUpdate, ReachesColumnsBeyond99OnlyFromAPieceThatStartsBefore) {
  CKestVellineEncoder encoder(Parser(true));
  encoder.SetCompression(false);
  std::string strOld;
  while (strOld.size() < 120) strOld += "ABCDEFGHIJ";
  std::string strNew = strOld;
  strNew[109] = '-';  // column 110
  U update;
  EXPECT_EQ(Choose(update, encoder, strOld, strNew), U::eFullRow);
  strNew[2] = '-';
  EXPECT_EQ(Choose(update, encoder, strOld, strNew), U::ePieces);
  EXPECT_EQ(PieceTexts(update), std::vector<std::string>{"3/108"});
  strNew = strOld;
  strNew.replace(98, 3, "---");
  EXPECT_EQ(Choose(update, encoder, strOld, strNew), U::ePieces);
  EXPECT_EQ(PieceTexts(update), std::vector<std::string>{"99/3"});
}

}  // namespace
