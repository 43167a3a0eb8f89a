// Valid values, and rejected values whose message the throttle withholds,
// are judged without touching the heap. This program counts every
// allocation (it links the allocation counter).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/testing/allocation_counter.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/validation/validation.h"

namespace {

// One text of each type, narrow and wide, built before counting starts.
struct Texts {
  // Several texts sit exactly on a limit: "-34359738368" has 12 characters and the largest
  // magnitude, "8589934592" is the largest whole price, and 29 FEB 2024 exists only because 2024
  // is a leap year. The 30 digits of the enumeration exceed a 64-bit number, which that check has
  // to accept.
  std::string strInteger = "-34359738368", strPrice = "102 3/4", strWhole = "8589934592",
              strDate = "29 FEB 2024", strTime = "23:59", strSeconds = "23:59:59",
              strEnum = "123456789012345678901234567890";
  std::wstring wstrInteger = L"-34359738368", wstrPrice = L"102 3/4", wstrWhole = L"8589934592",
               wstrDate = L"29 FEB 2024", wstrTime = L"23:59", wstrSeconds = L"23:59:59",
               wstrEnum = L"123456789012345678901234567890";
};

// Runs every check on the texts; returns how many of them passed.
template <typename String>
int JudgeAll(const String& strInteger, const String& strPrice, const String& strWhole,
             const String& strDate, const String& strTime, const String& strSeconds,
             const String& strEnum) {
  int nCode = 0;
  // The results are added rather than joined with &&, so a failing check does not keep the later
  // ones from running. Seven direct checks and seven calls of IsValidValue make 14 when all pass.
  return IsValidInteger(strInteger, nCode) + IsValidPrice(strPrice, nCode) +
         IsValidPrice(strWhole, nCode) + IsValidDate(strDate) + IsValidTime(strTime) +
         IsValidTimeWithSeconds(strSeconds) + IsValidEnumerated(strEnum) +
         IsValidValue(strInteger, eInteger, nCode) + IsValidValue(strPrice, ePrice, nCode) +
         IsValidValue(strDate, eDate, nCode) + IsValidValue(strTime, eTime, nCode) +
         IsValidValue(strSeconds, eTimeSeconds, nCode) + IsValidValue(strEnum, eEnumerated, nCode) +
         IsValidValue(strEnum, eAlphanumeric, nCode);
}

TEST(ValidPath, AllocatesNothing) {
  const std::uint64_t nStart = velline_testing::AllocationCount();
  const Texts t;
  // Shows that the counter is really counting; with a dead counter the zero expected below would
  // prove nothing.
  ASSERT_GT(velline_testing::AllocationCount(), nStart)
      << "the wide texts are longer than a small string";
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  const int nNarrow =
      JudgeAll(t.strInteger, t.strPrice, t.strWhole, t.strDate, t.strTime, t.strSeconds, t.strEnum);
  const int nWide = JudgeAll(t.wstrInteger, t.wstrPrice, t.wstrWhole, t.wstrDate, t.wstrTime,
                             t.wstrSeconds, t.wstrEnum);
  // The difference is taken before the expectations, so whatever the test framework allocates is
  // not counted.
  const std::uint64_t nAllocations = velline_testing::AllocationCount() - nBefore;
  EXPECT_EQ(nNarrow, 14);
  EXPECT_EQ(nWide, 14);
  EXPECT_EQ(nAllocations, 0u);
}

// The explaining twin, given lines that have held an explanation.
TEST(ValidPathExplained, AllocatesNothing) {
  const Texts t;
  std::vector<std::string> vecLines;
  int nCode = 0;
  // The added "x" makes the date 12 characters long, so it is rejected and leaves a line that the
  // valid calls below have to clear.
  IsValidValue(t.strDate + "x", eDate, nCode, vecLines);
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  const bool bAllValid = IsValidValue(t.strPrice, ePrice, nCode, vecLines) &&
                         IsValidValue(t.wstrSeconds, eTimeSeconds, nCode, vecLines) &&
                         IsValidValue(t.strEnum, eEnumerated, nCode, vecLines);
  EXPECT_EQ(velline_testing::AllocationCount() - nBefore, 0u);
  EXPECT_TRUE(bAllValid);
  EXPECT_TRUE(vecLines.empty());
}

// Once the throttle suppresses, a rejection formats and copies nothing.
TEST(WithheldMessage, AllocatesNothing) {
  // With the time standing still, the minute of silence that the throttle starts below cannot run
  // out during the test.
  norv::SetCalendarClock([] { return std::int64_t(5000); });
  velline_testing::LogRecorder recorder;
  const std::wstring wstrBad = L"24:00:00";
  const std::string strBad = "01 jan 2024";
  // Ten rejections use up the burst and the eleventh brings the warning, after which messages are
  // withheld.
  for (int i = 0; i < 11; ++i) IsValidEnumerated(strBad);
  const std::size_t nLines = recorder.Lines().size();
  const std::uint64_t nBefore = velline_testing::AllocationCount();
  int nCode = 0;
  // Each || goes on only after a false result, so all four checks run as long as each one rejects.
  // They cover both widths and both levels: "jan" would give a debug notice, the others errors.
  const bool bAnyValid = IsValidTimeWithSeconds(wstrBad) || IsValidDate(strBad) ||
                         IsValidValue(wstrBad, eInteger, nCode) ||
                         IsValidValue(strBad, ePrice, nCode);
  const std::uint64_t nAllocations = velline_testing::AllocationCount() - nBefore;
  EXPECT_FALSE(bAnyValid);
  EXPECT_EQ(nAllocations, 0u);
  EXPECT_EQ(recorder.Lines().size(), nLines);
  norv::SetCalendarClock(nullptr);
}

}  // namespace
