// A record image that has held every field of an insert applies inserts of
// those fields without allocating. This executable links the allocation
// counter to count the calls made while an insert is applied.
#include <gtest/gtest.h>

#include <string>

#include "vellineutils/page/record_image.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/testing/page_dictionary.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

std::uint64_t AllocationsOfOneApply(CRecordImage& image, const std::string& strMessage,
                                    const CVellineParser& parser) {
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  EXPECT_TRUE(image.ApplyInsert(reinterpret_cast<const unsigned char*>(strMessage.data()),
                                static_cast<std::uint32_t>(strMessage.size()), parser));
  return velline_testing::AllocationCount() - nBefore;
}

TEST(RecordImageAllocation, WarmImageAllocatesNothing) {
  const auto pDictionary = velline_testing::PageDictionary();
  const CVellineParser parser = feed_testing::MakeFeedParser();
  // Rows by name and by FID, full and in pieces, cut or not, and ordinary
  // fields whose values grow.
  const std::string strFirst = feed_testing::Message({{"ROW64_1", "TITLE\x1b[40b"},
                                                      {"216", "\x1b[1`EUR\x1b[10`1.0842"},
                                                      {"ROW64_3", std::string(70, '-')},
                                                      {"BID", "101"},
                                                      {"HEADLINE", "\x1b[50`NEWS"},
                                                      {"NO_SUCH_NAME", "x"}});
  const std::string strSecond = feed_testing::Message({{"215", "\x1b[60`OVER THE END"},
                                                       {"ROW64_2", "RATES"},
                                                       {"22", "101 1/4"},
                                                       {"HEADLINE", std::string(300, 'H')},
                                                       {"NO_SUCH_NAME", "\x1b[20`y"}});
  CRecordImage image(*pDictionary);
  EXPECT_GT(AllocationsOfOneApply(image, strFirst, parser), 0u);  // warming up
  EXPECT_GT(AllocationsOfOneApply(image, strSecond, parser), 0u);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(AllocationsOfOneApply(image, strFirst, parser), 0u);
    EXPECT_EQ(AllocationsOfOneApply(image, strSecond, parser), 0u);
  }
}

}  // namespace
