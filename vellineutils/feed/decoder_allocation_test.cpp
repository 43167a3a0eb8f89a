// A warmed-up decoder decodes without allocating. This executable links the
// allocation counter to count the calls made while a decode runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vellineutils/feed/kest_velline_decoder.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/testing/recording_decoder.h"

namespace {

using feed_testing::c_strUS;
using feed_testing::Message;

// Events that only add up what they receive.
class CountingDecoder : public CKestVellineDecoder {
 public:
  // Adding up lengths needs no memory, so the handlers below put nothing of their own into the
  // allocation count.
  std::size_t m_nBytes = 0;

  // Hands over the vector's own bytes; a copy made here would be counted as the decoder's.
  bool Decode(const std::vector<unsigned char>& vecMessage, const CVellineParser& parser) {
    return ParseInsert(vecMessage.data(), static_cast<std::uint32_t>(vecMessage.size()), &parser);
  }

 protected:
  void OnFieldId(const std::string& strFieldId) override { m_nBytes += strFieldId.size(); }
  void OnFieldValue(const unsigned char*, std::uint32_t nLength) override { m_nBytes += nLength; }
  void OnFieldPartialUpdate(const unsigned char*, std::uint32_t nPosition,
                            std::uint32_t nLength) override {
    m_nBytes += nPosition + nLength;
  }
};

// Mixes values that take different paths through the decoder: plain, repeated, empty, and partial
// updates with one-digit and two-digit positions. The long identifier, the 400-byte piece and the
// 680-byte value call for large buffers, and field 8 for eight pieces at once.
std::vector<unsigned char> TrafficMessage() {
  const std::string strMessage =
      Message({{"25", "ABC"},
               {"30", "-\x1b[99b"},
               {"6", "\x1b[10`XY\x1b[4`Z\x1b[99`" + std::string(400, 'q')},
               {"7", ""},
               {"a-field-identifier-longer-than-short-strings",
                std::string(200, 'x') + c_strUS + std::string(479, 'y')},
               {"8", "\x1b[1`A\x1b[2`B\x1b[3`C\x1b[4`D\x1b[5`E\x1b[6`F\x1b[7`G\x1b[8`H"}});
  return std::vector<unsigned char>(strMessage.begin(), strMessage.end());
}

std::size_t AllocationsOfOneDecode(CountingDecoder& decoder, const CVellineParser& parser,
                                   const std::vector<unsigned char>& vecMessage) {
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  const bool bResult = decoder.Decode(vecMessage, parser);
  // The difference is taken before the expectation runs, so the test framework's own allocations
  // stay out of it.
  const std::uint64_t nAllocations = velline_testing::AllocationCount() - nBefore;
  EXPECT_TRUE(bResult);
  return static_cast<std::size_t>(nAllocations);
}

TEST(DecoderAllocation, WarmDecoderAllocatesNothing) {
  const CVellineParser parser = feed_testing::MakeFeedParser();
  const std::vector<unsigned char> vecMessage = TrafficMessage();
  for (bool bLogging : {false, true}) {
    // Each logging mode gets a new decoder, so buffers warmed in the first pass cannot hide
    // allocations in the second.
    CountingDecoder decoder;
    decoder.EnableProtocolLogging(bLogging);
    // The first decode has to allocate: this shows that the counter is working, without which the
    // zeros below would prove nothing.
    EXPECT_GT(AllocationsOfOneDecode(decoder, parser, vecMessage), 0u);  // warming up
    EXPECT_EQ(AllocationsOfOneDecode(decoder, parser, vecMessage), 0u) << bLogging;
    EXPECT_EQ(AllocationsOfOneDecode(decoder, parser, vecMessage), 0u) << bLogging;
  }
}

}  // namespace
