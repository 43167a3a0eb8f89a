// A warm checker judges valid inserts without touching the heap, from
// bytes and from the encoder's input. This program counts every allocation
// (it links the allocation counter).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vellineutils/check/insert_checker.h"
#include "vellineutils/config/market_data_configuration_file.h"
#include "vellineutils/testing/allocation_counter.h"

namespace {

const unsigned char* Bytes(const std::string& strText) {
  return reinterpret_cast<const unsigned char*>(strText.data());
}

TEST(ValidInsert, IsCheckedWithoutAllocating) {
  CMarketDataConfigurationFile::Setup("../../examples/marketdata");
  const CVellineParser parser(0x9B, 0x1B, '[', '`', 'b');
  // Quote fields, a page row and a piece of one, names and FIDs.
  const std::string strMessage =
      "\x1dPAGE.SAMPLE.WITH.A.LONG.NAME\x1e"
      "BID\x1f"
      "101 1/4\x1e"
      "30\x1f"
      "1200\x1e"
      "QUOTE_TIME\x1f"
      "12:30:05\x1e"
      "ROW64_3\x1f"
      "RATES ARE INDICATIVE AND SUBJECT TO CHANGE\x1e"
      "ROW64_4\x1f\x1b[10`1.0843\x1c";
  const std::string strField = "TRADE_DATE";
  const std::string strDate = "05 MAR 2024";
  const std::string strPiece = "1.0843";
  const CKestVellineEncoder::PartialUpdatePiece piece = {10, Bytes(strPiece), 6};
  CInsertChecker checker;
  const auto fnCheck = [&] {
    const bool bDecoded = checker.CheckInsert(
        Bytes(strMessage), static_cast<std::uint32_t>(strMessage.size()), parser);
    checker.AddFieldValue(strField, Bytes(strDate), static_cast<std::uint32_t>(strDate.size()));
    checker.AddFieldPartialUpdate("ROW64_4", &piece, 1);
    return bDecoded && checker.GetProblems().empty();
  };
  ASSERT_TRUE(fnCheck());
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  const bool bValid = fnCheck();
  EXPECT_EQ(velline_testing::AllocationCount() - nBefore, 0u);
  EXPECT_TRUE(bValid);
}

}  // namespace
