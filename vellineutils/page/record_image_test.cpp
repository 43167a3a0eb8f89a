/*
 * The tests feed one insert message after another to a record image and compare what it then
 * holds: field texts in order, page rows, FIDs and the cut count. Most go through Message and
 * ApplyInsert, so the parser's decoding is tested along with the image; the cut test calls
 * ApplyValue and ApplyPieces directly to see their results. The last test closes the loop by
 * letting the encoder write the messages that the image applies. A partial update in a message is
 * written ESC [ n ` followed by text, where n counts columns from 1.
 */
#include "vellineutils/page/record_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vellineutils/page/page_row_update.h"
#include "vellineutils/testing/page_dictionary.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using feed_testing::Message;

// Borrows the string's buffer, so the string must outlive the call and stay unmodified during it.
const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}
const unsigned char* Bytes(const char* szText) {
  return reinterpret_cast<const unsigned char*>(szText);
}

// The parser is asked for again on each message, so an image fed twice through here is not tied to
// one parser object.
bool Apply(CRecordImage& image, const std::string& strMessage) {
  return image.ApplyInsert(Bytes(strMessage), std::uint32_t(strMessage.size()),
                           feed_testing::MakeFeedParser());
}

// "id=value" of every field, in the image's order.
std::vector<std::string> FieldTexts(const CRecordImage& image) {
  // Uses strId, the spelling of the first update, so a later update under another spelling shows
  // in the value but not in the name.
  std::vector<std::string> vecTexts;
  for (const CRecordImage::SField& field : image.GetFields()) {
    vecTexts.push_back(field.strId + "=" + field.strValue);
  }
  return vecTexts;
}

// The text must not be longer than nWidth, or the unsigned subtraction wraps to a huge count.
// "RATES" gets 59 spaces.
std::string Padded(const std::string& strText, std::size_t nWidth = 64) {
  return strText + std::string(nWidth - strText.size(), ' ');
}

class RecordImageTest : public ::testing::Test {
 protected:
  // A fixture is built for each test and destroyed after its body, so the dictionary outlives the
  // images declared there, as their constructor requires.
  std::unique_ptr<CAppendixA> m_pDictionary = velline_testing::PageDictionary();
};

TEST_F(RecordImageTest, HoldsTheLatestValueOfEveryField) {
  CRecordImage image(*m_pDictionary);
  EXPECT_EQ(image.GetPage(), nullptr);
  // HEADLINE has no value yet, so position 3 leaves two spaces before XY. ROW64_2 is the first
  // page field, which fixes the page at width 64.
  ASSERT_TRUE(Apply(image, Message({{"BID", "101 1/4"},
                                    {"ROW64_2", "RATES"},
                                    {"9999", "a number no field has"},
                                    {"NO_SUCH_NAME", "kept as written"},
                                    {"HEADLINE", "\x1b[3`XY"}})));
  // Position 7 is offset 6: "RATES" fills offsets 0 to 4, the blank at 5 stays, and "AND BONDS"
  // follows. HEADLINE's AB overwrites just the two spaces left by the first insert, which gives
  // ABXY.
  ASSERT_TRUE(Apply(image, Message({{"22", "101 1/2"},            // BID by its FID
                                    {"216", "\x1b[7`AND BONDS"},  // ROW64_2 by its FID
                                    {"NO_SUCH_NAME", "\x1b[1`K"},
                                    {"HEADLINE", "\x1b[1`AB"},
                                    {"ROW64_3", "\x1b[0`Z"}})));  // position 0: column 1
  // Updates by FID land in the fields first met by name, so BID and ROW64_2 keep their places and
  // only ROW64_3 is added at the end.
  EXPECT_EQ(FieldTexts(image),
            (std::vector<std::string>{"BID=101 1/2", "ROW64_2=" + Padded("RATES AND BONDS"),
                                      "9999=a number no field has", "NO_SUCH_NAME=Kept as written",
                                      "HEADLINE=ABXY", "ROW64_3=" + Padded("Z")}));
  const CRecordImage::SField* pBid = image.FindField("22");
  ASSERT_NE(pBid, nullptr);
  // The same address, not merely an equal value: both spellings must lead to one stored field.
  EXPECT_EQ(pBid, image.FindField("BID"));
  EXPECT_EQ(pBid->nFid, 22);
  EXPECT_EQ(pBid->pItem, m_pDictionary->GetItem(22));
  EXPECT_EQ(pBid->nRow, 0u);
  EXPECT_EQ(image.FindField("ROW64_2")->nRow, 2u);
  EXPECT_EQ(image.FindField("9999")->pItem, nullptr);
  EXPECT_EQ(image.FindField("NO_SUCH_NAME")->nFid, 0);
  EXPECT_EQ(image.FindField("ROW64_4"), nullptr);
  ASSERT_NE(image.GetPage(), nullptr);
  EXPECT_EQ(image.GetPage()->GetWidth(), 64u);
  EXPECT_EQ(image.GetPage()->GetRowCount(), 14u);
  // The page's own copy of the row is checked as well as the field's value, since the image keeps
  // both.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetPage()->GetRow(2)), 64),
            Padded("RATES AND BONDS"));
  EXPECT_EQ(image.GetCutCount(), 0u);
}

// An identifier names a field as every face reads it: a name, or an FID in
// decimal and nothing more, so that "22x" is a field of its own.
TEST_F(RecordImageTest, ResolvesIdentifiersByNameOrWholeDecimalFid) {
  CRecordImage image(*m_pDictionary);
  // "022" has only digits and reaches BID's FID 22, while "22x" and "+22" do not count as numbers.
  // "77" and "077" share a field in the same way.
  ASSERT_TRUE(Apply(image, Message({{"BID", "1"},
                                    {"022", "2"},
                                    {"22x", "3"},
                                    {"+22", "4"},
                                    {"77", "5"},
                                    {"077", "6"},
                                    {"77x", "7"}})));
  EXPECT_EQ(FieldTexts(image),
            (std::vector<std::string>{"BID=2", "22x=3", "+22=4", "77=6", "77x=7"}));
  EXPECT_EQ(image.FindField("22x")->nFid, 0);
  EXPECT_EQ(image.FindField("77x")->nFid, 0);
  // "0077" was never sent, so it can be found only by resolving it to FID 77, not by its spelling.
  EXPECT_EQ(image.FindField("0077")->nFid, 77);
  EXPECT_EQ(image.FindField("22"), image.FindField("BID"));
}

TEST_F(RecordImageTest, FollowsTheDecodersEventsForEmptyUpdatesAndOrdinaryFields) {
  CRecordImage image(*m_pDictionary);
  ASSERT_TRUE(Apply(image, Message({{"HEADLINE", "OLD NEWS"}, {"ROW64_1", "TITLE"}})));
  // An empty partial update changes nothing and adds no field; an empty
  // value empties an ordinary field and blanks a row; a piece beyond an
  // ordinary field's value extends it with spaces.
  ASSERT_TRUE(Apply(
      image,
      Message({{"HEADLINE", ""}, {"ROW64_1", ""}, {"ROW64_5", "\x1b[1`"}, {"BID", "\x1b[4`1/4"}})));
  // ROW64_5 is missing because its update held a position and no text. BID had no value, so
  // position 4 puts three spaces before 1/4.
  EXPECT_EQ(FieldTexts(image),
            (std::vector<std::string>{"HEADLINE=", "ROW64_1=" + Padded(""), "BID=   1/4"}));
  // ROW80 rows are page fields of another width than the page's: ordinary.
  ASSERT_TRUE(Apply(image, Message({{"ROW80_1", "\x1b[3`AB"}})));
  // The value ends after AB: an ordinary field is not padded to 80 columns as a row would be.
  EXPECT_EQ(image.FindField("ROW80_1")->strValue, "  AB");
  EXPECT_EQ(image.FindField("ROW80_1")->nRow, 0u);
}

TEST_F(RecordImageTest, CutsAndCountsWhatRunsPastARow) {
  CRecordImage image(*m_pDictionary);
  const std::string strLong(70, 'L');
  EXPECT_EQ(image.ApplyValue("ROW64_1", Bytes(strLong), 70), CPageImage::eCut);
  // On a 64-column row, position 60 is offset 59, so ABCDE fits in offsets 59 to 63 and F is cut.
  // Position 99 lies wholly past the end. The last piece must still be written after those two, at
  // offset 0.
  const CKestVellineEncoder::PartialUpdatePiece aPieces[] = {
      {60, Bytes("ABCDEF"), 6}, {99, Bytes("Z"), 1}, {1, Bytes("A"), 1}};
  EXPECT_EQ(image.ApplyPieces("ROW64_2", aPieces, 3), CPageImage::eCut);
  // The same first piece is not cut here: HEADLINE is no row, so its value grows to 59 + 6 = 65
  // bytes.
  EXPECT_EQ(image.ApplyPieces("HEADLINE", aPieces, 1), CPageImage::eApplied);
  // Cuts are counted per value or piece, not per call: one for the 70-byte value, two for the
  // pieces at 60 and 99, none for HEADLINE.
  EXPECT_EQ(image.GetCutCount(), 3u);
  EXPECT_EQ(image.FindField("ROW64_1")->strValue, std::string(64, 'L'));
  EXPECT_EQ(image.FindField("ROW64_2")->strValue, "A" + std::string(58, ' ') + "ABCDE");
  EXPECT_EQ(image.FindField("HEADLINE")->strValue, std::string(59, ' ') + "ABCDEF");
  // With a count of 0 the update is empty, so it must not create BID even though the array holds
  // pieces.
  EXPECT_EQ(image.ApplyPieces("BID", aPieces, 0), CPageImage::eApplied);
  EXPECT_EQ(image.FindField("BID"), nullptr);
}

TEST_F(RecordImageTest, KeepsTheFieldsBeforeADecodeErrorAndMoves) {
  CRecordImage image(*m_pDictionary);
  // The 112-byte identifier makes decoding fail after BID has been delivered, so BID stays and the
  // second field is never added.
  const std::string strMessage = Message({{"BID", "1"}, {std::string(112, 'I'), "2"}});
  EXPECT_FALSE(Apply(image, strMessage));
  EXPECT_EQ(FieldTexts(image), std::vector<std::string>{"BID=1"});
  // The first ApplyInsert has already made the image's decoder, so this move also checks that
  // later events reach the new image and not the old one.
  CRecordImage moved(std::move(image));
  ASSERT_TRUE(Apply(moved, Message({{"ROW64_3", "MOVED"}})));
  EXPECT_EQ(FieldTexts(moved), (std::vector<std::string>{"BID=1", "ROW64_3=" + Padded("MOVED")}));
  CRecordImage other(*m_pDictionary);
  // Move assignment is tried on an image that has applied nothing; the next insert must then find
  // the BID that came with the move.
  other = std::move(moved);
  ASSERT_TRUE(Apply(other, Message({{"BID", "2"}})));
  EXPECT_EQ(other.FindField("BID")->strValue, "2");
}

// Whole pages through the wire: the insert made of the cheapest update of
// every row, written by the encoder and applied to the old page's image,
// gives the new page.
TEST_F(RecordImageTest, ReplayingTheCheapestUpdatesOfAPageGivesTheNewPage) {
  // The fixed seed makes every run use the same pages, so a failing round can be repeated.
  std::mt19937 random(64);
  // Three of the eight letters are spaces, so blank runs are common and an overwrite often stores
  // the byte already there.
  const std::string c_strLetters = "   AB-.7";
  const CVellineParser parser = feed_testing::MakeFeedParser();
  for (int nRound = 0; nRound < 300; ++nRound) {
    CRecordImage image(*m_pDictionary);
    CKestVellineEncoder encoder(parser);
    std::vector<std::string> vecOld(14), vecNew(14);
    ASSERT_TRUE(encoder.BeginInsert("PAGE"));
    for (int n = 0; n < 14; ++n) {
      vecOld[n].resize(64);
      for (char& ch : vecOld[n]) ch = c_strLetters[random() % c_strLetters.size()];
      ASSERT_TRUE(encoder.AddFieldValue("ROW64_" + std::to_string(n + 1), Bytes(vecOld[n]), 64));
    }
    ASSERT_TRUE(encoder.EndInsert());
    ASSERT_TRUE(image.ApplyInsert(encoder.GetData(), encoder.GetLength(), parser));
    ASSERT_TRUE(encoder.BeginInsert("PAGE"));
    bool bAny = false;
    CPageRowUpdate update;
    std::vector<CKestVellineEncoder::PartialUpdatePiece> vecPieces;
    for (int n = 0; n < 14; ++n) {
      vecNew[n] = vecOld[n];
      // Makes zero to five overwrites, which may hit one column twice or change nothing, so
      // unchanged rows occur too.
      for (unsigned k = random() % 6; k > 0; --k) {
        vecNew[n][random() % 64] = c_strLetters[random() % c_strLetters.size()];
      }
      // FIDs 215 to 228 are ROW64_1 to ROW64_14, the fields the first insert created by name.
      const std::string strId = std::to_string(215 + n);  // by FID this time
      switch (update.Choose(encoder, Bytes(vecOld[n]), 64, Bytes(vecNew[n]), 64, true)) {
        case CPageRowUpdate::eUnchanged:
          // Continues the row loop, not just the switch, so bAny stays false unless some row is
          // written.
          continue;
        case CPageRowUpdate::eFullRow:
          ASSERT_TRUE(encoder.AddFieldValue(strId, Bytes(vecNew[n]), 64));
          break;
        case CPageRowUpdate::ePieces:
          update.GetEncoderPieces(Bytes(vecNew[n]), vecPieces);
          ASSERT_TRUE(encoder.AddFieldPartialUpdate(strId, vecPieces.data(),
                                                    std::uint32_t(vecPieces.size())));
          break;
      }
      bAny = true;
    }
    // With no row changed the open insert is dropped without EndInsert; the next round starts with
    // a new encoder.
    if (!bAny) continue;
    ASSERT_TRUE(encoder.EndInsert());
    ASSERT_TRUE(image.ApplyInsert(encoder.GetData(), encoder.GetLength(), parser));
    // Still 14: addressing the rows by FID added no second set of fields.
    ASSERT_EQ(image.GetFields().size(), 14u);
    for (int n = 0; n < 14; ++n) {
      // GetRow counts from 1 and the vectors from 0. Reading GetFields by the same n works because
      // the first insert added the rows in order.
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(image.GetPage()->GetRow(n + 1)), 64),
                vecNew[n]);
      ASSERT_EQ(image.GetFields()[n].strValue, vecNew[n]);
    }
    EXPECT_EQ(image.GetCutCount(), 0u);
  }
}

}  // namespace
