/*
 * Drives the throttle in two ways: on a private instance with a clock the test moves, and through
 * the validators on the instance they share. The fixture installs a clock that reads m_tNow, so a
 * test passes time by assigning to that member and never waits. A throttle itself logs just the
 * suppression warning, which is why the recorder stays empty while the fixture's bursts run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/validation/log_throttle.h"
#include "vellineutils/validation/validation.h"

namespace {

using velline_testing::Err;
using velline_testing::LogLine;
using velline_testing::Warn;

const char c_szWarning[] =
    "Suppressing logging of field validation errors for 1 minute in order to reduce possible "
    "performance impact of excessive logging";

// A throttle of its own and a clock that the test moves.
class ThrottleOverTime : public testing::Test {
 protected:
  ThrottleOverTime() : m_throttle("field validation errors") {
    norv::SetCalendarClock([this] { return m_tNow; });
  }
  // The installed clock holds this, so it must be taken out before the fixture's members are gone.
  ~ThrottleOverTime() override { norv::SetCalendarClock(nullptr); }

  // How many of `nCount` messages are let through.
  int LetThrough(int nCount) {
    int nLogged = 0;
    for (int i = 0; i < nCount; ++i) nLogged += m_throttle.ShouldLog() ? 1 : 0;
    return nLogged;
  }

  int Warnings() const {
    int nWarnings = 0;
    for (const LogLine& line : m_recorder.Lines()) nWarnings += line == Warn(c_szWarning);
    return nWarnings;
  }

  velline_testing::LogRecorder m_recorder;
  CLogThrottle m_throttle;
  std::int64_t m_tNow = 1700000000;
};

TEST_F(ThrottleOverTime, ElevenMessagesGiveTenAndOneWarning) {
  EXPECT_EQ(LetThrough(10), 10);
  EXPECT_TRUE(m_recorder.Lines().empty());
  EXPECT_FALSE(m_throttle.ShouldLog());
  EXPECT_EQ(m_recorder.Lines(), std::vector<LogLine>{Warn(c_szWarning)});
}

TEST_F(ThrottleOverTime, SuppressesForSixtySecondsThenStartsANewBurst) {
  LetThrough(11);  // the eleventh starts the suppression now
  const std::int64_t tStart = m_tNow;
  // Asks at offsets 0, 7 and so on up to 56. Refusals must neither extend the period nor repeat
  // the warning.
  for (m_tNow = tStart; m_tNow < tStart + 60; m_tNow += 7) EXPECT_EQ(LetThrough(3), 0);
  m_tNow = tStart + 59;
  EXPECT_FALSE(m_throttle.ShouldLog());
  EXPECT_EQ(Warnings(), 1);

  m_tNow = tStart + 60;
  // The message that ends the suppression sets the count to 1, so nine more complete the burst of
  // ten.
  EXPECT_EQ(LetThrough(10), 10);  // the one that ends it and nine more
  EXPECT_EQ(Warnings(), 1);
  // The new period runs from this refusal, at tStart + 60, and so ends at tStart + 120.
  EXPECT_FALSE(m_throttle.ShouldLog());
  EXPECT_EQ(Warnings(), 2);
  m_tNow = tStart + 119;
  EXPECT_FALSE(m_throttle.ShouldLog());
  m_tNow = tStart + 120;
  EXPECT_TRUE(m_throttle.ShouldLog());
}

TEST_F(ThrottleOverTime, TimeAloneNeverEndsABurst) {
  // The count has no expiry: ten messages three hours apart still fill one burst.
  for (int i = 0; i < 10; ++i, m_tNow += 3 * 3600) EXPECT_TRUE(m_throttle.ShouldLog());
  EXPECT_FALSE(m_throttle.ShouldLog());
  EXPECT_EQ(Warnings(), 1);
}

TEST_F(ThrottleOverTime, LateMessageEndsTheSuppression) {
  LetThrough(11);
  m_tNow += 24 * 3600;
  EXPECT_EQ(LetThrough(10), 10);
  EXPECT_EQ(LetThrough(1), 0);
  EXPECT_EQ(Warnings(), 2);
}

TEST_F(ThrottleOverTime, AClockAtTheEndOfItsRangeSuppressesWithoutOverflow) {
  // Adding 60 seconds here would pass INT64_MAX, so the end is stored as INT64_MAX, which the
  // clock has not reached.
  m_tNow = INT64_MAX - 10;
  LetThrough(11);
  EXPECT_EQ(LetThrough(5), 0);
  EXPECT_EQ(Warnings(), 1);
}

// The validators share the process-wide throttle, narrow and wide alike.
TEST(FieldValidationThrottle, ElevenRejectionsLogTenAndAWarning) {
  norv::SetCalendarClock([] { return std::int64_t(1000); });
  velline_testing::LogRecorder recorder;
  std::vector<LogLine> expected;
  for (int i = 0; i < 11; ++i) {
    int nCode = 0;
    const bool bValid = i % 2 == 0 ? IsValidInteger(std::string("1.5"), nCode)
                                   : IsValidInteger(std::wstring(L"1.5"), nCode);
    EXPECT_FALSE(bValid);
    // The code is set on the eleventh rejection too, although its message is suppressed.
    EXPECT_EQ(nCode, 408);
    expected.push_back(i < 10 ? Err("[1.5] is an invalid integer - contains decimal point.")
                              : Warn(c_szWarning));
  }
  EXPECT_EQ(recorder.Lines(), expected);
  norv::SetCalendarClock(nullptr);
}

// Valid values and direct calls that log nothing leave the throttle alone;
// each message of a time with seconds asks it separately.
TEST(FieldValidationThrottle, OnlyMessagesCount) {
  velline_testing::LogRecorder recorder;
  // Nine messages leave a single place in the burst for the time check below.
  for (int i = 0; i < 9; ++i) EXPECT_FALSE(IsValidEnumerated(std::string("x")));
  int nCode = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(IsValidValue(std::string("23:59"), eTime, nCode));
    EXPECT_TRUE(IsValidValue(std::string(""), eDate, nCode));
    EXPECT_TRUE(IsValidValue(std::wstring(L" "), eInteger, nCode));
  }
  EXPECT_EQ(recorder.Lines().size(), 9u);
  // One rejected value asks twice: the hour and minute message takes the tenth place, and the next
  // message finds the burst complete and brings the warning.
  EXPECT_FALSE(IsValidTimeWithSeconds(std::string("24:00:00")));
  // Stops the test on a wrong size, since the next lines index entries 9 and 10.
  ASSERT_EQ(recorder.Lines().size(), 11u);
  EXPECT_EQ(recorder.Lines()[9], Err("[24:00] is an invalid time - hour must be less than 24."));
  EXPECT_EQ(recorder.Lines()[10], Warn(c_szWarning));
}

}  // namespace
