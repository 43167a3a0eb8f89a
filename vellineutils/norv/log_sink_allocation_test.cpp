// Replacing the sink while no call runs it reuses its storage. This
// executable links the allocation counter to count the calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vellineutils/norv/log.h"
#include "vellineutils/norv/log_sink.h"
#include "vellineutils/testing/allocation_counter.h"

namespace {

TEST(LogSinkAllocation, ReplacingAnIdleSinkAllocatesNothingAndTheLastOneHearsTheLine) {
  int nHeard = 0;
  norv::SetLogSink([&nHeard](norv::ELogLevel, const std::string&) { nHeard += 100; });
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  for (int i = 1; i <= 3; ++i) {
    norv::SetLogSink([&nHeard, i](norv::ELogLevel, const std::string&) { nHeard += i; });
  }
  EXPECT_EQ(velline_testing::AllocationCount() - nBefore, 0u);
  norv::LogErr("one line");
  EXPECT_EQ(nHeard, 3);
  norv::SetLogSink(norv::LogSink());
}

}  // namespace
