// A warmed-up encoder writes messages, and a reused page-row update chooses,
// without allocating. This executable links the allocation counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/feed/kest_velline_encoder.h"
#include "vellineutils/page/page_row_update.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

// Views the string's own storage, so the pointer holds only while the string lives unchanged.
const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}

// The identifiers exist before counting starts. Building the 44-character one inside the counted
// loop could itself allocate.
const std::string c_strHeader = "ITEM";
const std::string c_strLongId = "a-field-identifier-longer-than-short-strings";
const std::string c_strShortId = "22";
const std::string c_strRowId = "ROW64_3";
// Long enough that a text naming it would not fit in a short string.
const std::string c_strLongRowId = "ROW64_14";
const std::string c_strEmptyId = "ROW64_4";

// One message of every kind of field; true when every call succeeded.
bool EncodeTraffic(CKestVellineEncoder& encoder, const std::string& strRow,
                   const std::string& strPrice) {
  // The pieces take 5 bytes of the price and 20 of the row, so the strings passed in must be at
  // least that long.
  const CKestVellineEncoder::PartialUpdatePiece aPieces[] = {{12, Bytes(strPrice), 5},
                                                             {40, Bytes(strRow), 20}};
  // The chain stops at the first call that fails, so EndInsert is reached only when all fields
  // were accepted. The piece counts 2, 1 and 0 cover several pieces, a single one and an empty
  // update.
  return encoder.BeginInsert(c_strHeader) &&
         encoder.AddFieldValue(c_strLongId, Bytes(strRow), std::uint32_t(strRow.size())) &&
         encoder.AddFieldValue(c_strShortId, Bytes(strPrice), std::uint32_t(strPrice.size())) &&
         encoder.AddFieldPartialUpdate(c_strRowId, aPieces, 2) &&
         encoder.AddFieldPartialUpdate(c_strLongRowId, aPieces, 1) &&
         encoder.AddFieldPartialUpdate(c_strEmptyId, nullptr, 0) && encoder.EndInsert();
}

TEST(EncoderAllocation, WarmEncoderAndPageRowUpdateAllocateNothing) {
  // Text of 24 bytes plus 40 spaces makes the 64 bytes passed to Choose. The two rows differ only
  // at offsets 15 and 23, the last digit of each price.
  const std::string strRow = "EUR/USD   1.0842  1.0846" + std::string(40, ' ');
  const std::string strNewRow = "EUR/USD   1.0843  1.0847" + std::string(40, ' ');
  const std::string strPrice = "1.0842";
  for (bool bTwoByteCSI : {true, false}) {
    CVellineParser parser = feed_testing::MakeFeedParser();
    // The CSI form is set before the encoder is built from the parser, and each form gets its own
    // cold encoder and update.
    parser.SetUseTwoByteCSI(bTwoByteCSI);
    CKestVellineEncoder encoder(parser);
    CPageRowUpdate update;
    ASSERT_TRUE(EncodeTraffic(encoder, strRow, strPrice));  // warming up
    update.Choose(encoder, Bytes(strRow), 64, Bytes(strNewRow), 64, true);
    // Counting starts after one full round of both, and the three rounds below must together add
    // nothing.
    const std::uint64_t nBefore = velline_testing::AllocationCount();
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(EncodeTraffic(encoder, strRow, strPrice));
      EXPECT_EQ(update.Choose(encoder, Bytes(strRow), 64, Bytes(strNewRow), 64, true),
                CPageRowUpdate::ePieces);
    }
    EXPECT_EQ(velline_testing::AllocationCount() - nBefore, 0u) << bTwoByteCSI;
  }
}

}  // namespace
