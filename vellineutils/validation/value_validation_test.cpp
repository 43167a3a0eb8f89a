/*
 * Exercises IsValidValue through tables of typed texts, each judged as narrow and as wide text.
 * The first tests fix the verdicts and codes, among them those for blank texts and unknown types.
 * The later ones compare the lines handed to a caller with the lines a LogRecorder catches from
 * the logging form. Since the throttle is shared by the whole process, tests that depend on it
 * replace the calendar clock and put it back at their end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vellineutils/norv/calendar_clock.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/validation.h"

namespace {

using validation_testing::Judge;
using validation_testing::Widen;

// Besides the eight types 0 to 7 this holds numbers below and above them, which must behave like a
// type without a check.
const int c_anEveryType[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000};

struct ValueCase {
  // A plain int, so that a row can name a number that is no enumerator, such as 9 or -1.
  int nType;
  const char* szText;
  bool bValid;
  int nCode;
};

// Results and codes; the messages are those of the validators.
const ValueCase c_aCases[] = {
    {1, "12", true, 0},
    {1, "12.5", false, 408},
    {1, "1234567890123", false, 403},
    {2, "102 3/4", true, 0},
    {2, "3/4", false, 408},
    {2, "8589934593", false, 403},
    {3, "05 MAR 2024", true, 0},
    {3, "31 FEB 2024", false, 402},
    {3, "01 jan 2024", false, 402},
    {4, "23:59", true, 0},
    {4, "24:00", false, 401},
    {5, "23:59:59", true, 0},
    {5, "24:00:00", false, 401},
    {6, "3", true, 0},
    {6, "A", false, 408},
    {0, "12.5.x", true, 0},
    {7, "12.5.x", true, 0},
    {9, "12.5.x", true, 0},
    {-1, "12.5.x", true, 0},
};

TEST(IsValidValue, DispatchesByTypeInBothTwins) {
  for (const ValueCase& c : c_aCases) {
    // The generic text parameter lets one lambda call the narrow or the wide overload, so both are
    // held to the same row.
    const auto check = [&c](const auto& strText, int& nCode) {
      return IsValidValue(strText, static_cast<EAppendix_AType>(c.nType), nCode);
    };
    for (const validation_testing::Verdict& verdict :
         {Judge(check, std::string(c.szText)), Judge(check, Widen(c.szText))}) {
      EXPECT_EQ(verdict.bValid, c.bValid) << c.nType << " " << c.szText;
      EXPECT_EQ(verdict.nCode, c.nCode) << c.nType << " " << c.szText;
    }
  }
}

TEST(IsValidValue, EmptyAndBlankAreValidForEveryTypeWithoutMessage) {
  velline_testing::LogRecorder recorder;
  for (int nType : c_anEveryType) {
    for (const char* szText : {"", " "}) {
      // 999 is none of the codes, so a 0 afterwards can only have been written by the call.
      int nCode = 999;
      EXPECT_TRUE(IsValidValue(std::string(szText), static_cast<EAppendix_AType>(nType), nCode));
      EXPECT_EQ(nCode, 0);
      nCode = 999;
      EXPECT_TRUE(
          IsValidValue(std::wstring(Widen(szText)), static_cast<EAppendix_AType>(nType), nCode));
      EXPECT_EQ(nCode, 0);
    }
  }
  EXPECT_TRUE(recorder.Lines().empty());
}

TEST(IsValidValue, ResetsTheCodeWhereTheValidatorLeavesIt) {
  int nCode = 999;
  // The direct check accepts and leaves 999 standing; the same text through IsValidValue gives 0.
  EXPECT_TRUE(IsValidInteger(std::string("12"), nCode));
  EXPECT_EQ(nCode, 999);
  EXPECT_TRUE(IsValidValue(std::string("12"), eInteger, nCode));
  EXPECT_EQ(nCode, 0);
}

TEST(IsValidValue, LogsTheValidatorsMessage) {
  velline_testing::LogRecorder recorder;
  int nCode = 0;
  EXPECT_FALSE(IsValidValue(std::wstring(L"A"), eEnumerated, nCode));
  EXPECT_EQ(recorder.Lines(), std::vector<velline_testing::LogLine>{velline_testing::Err(
                                  "[A] is an invalid enumeration value - value must be integer")});
}

// A rejection of each type and of every part of a check, with the lines
// its explanation holds: those the logging twin logs, word for word.
struct ExplainedCase {
  EAppendix_AType eType;
  // A std::string rather than a char pointer, because one case holds a zero byte inside its text.
  std::string strText;
  int nCode;
  std::vector<std::string> vecLines;
};

// The two long integers separate two faults with one code: "1234567890123" has 13 characters and
// fails on length, while "99999999999" has 11 and fails on magnitude. The time with seconds is the
// one case with two lines, and the text "A\0B" is shown only up to its zero byte.
const ExplainedCase c_aExplained[] = {
    {eInteger,
     "1234567890123",
     403,
     {"[1234567890123] is an invalid integer - length is greater than [12]."}},
    {eInteger,
     "99999999999",
     403,
     {"[99999999999] is an invalid integer - magnitude is greater than [34359738368]."}},
    {eInteger, "12.5", 408, {"[12.5] is an invalid integer - contains decimal point."}},
    {ePrice,
     "102 5/4",
     408,
     {"[102 5/4] is an invalid price - fraction part is improper fraction."}},
    {ePrice,
     "8589934593",
     403,
     {"[8589934593] is an invalid price - magnitude is greater than [8589934592]."}},
    {eDate, "01 jan 2024", 402, {"Month [jan] will be converted to upper case."}},
    {eDate, "31 FEB 2024", 402, {"[31 FEB 2024] is an invalid date."}},
    {eTime, "12-30", 401, {"[12-30] is an invalid time - character at position [2] must be ':'."}},
    {eTimeSeconds,
     "24:00:00",
     401,
     {"[24:00] is an invalid time - hour must be less than 24.",
      "[24:00:00] is an invalid time with seconds - hh:mm section is invalid."}},
    {eEnumerated,
     std::string("A\0B", 3),
     408,
     {"[A] is an invalid enumeration value - value must be integer"}},
};

TEST(ExplainingIsValidValue, GivesTheLinesTheLogGetsInBothTwins) {
  for (const ExplainedCase& c : c_aExplained) {
    for (bool bWide : {false, true}) {
      velline_testing::LogRecorder recorder;
      // The old line would show up in the comparison below if the call did not empty the vector
      // first.
      std::vector<std::string> vecLines = {"left from before"};
      int nCode = 0;
      const bool bValid = bWide ? IsValidValue(Widen(c.strText), c.eType, nCode, vecLines)
                                : IsValidValue(c.strText, c.eType, nCode, vecLines);
      EXPECT_FALSE(bValid) << c.strText;
      EXPECT_EQ(nCode, c.nCode) << c.strText;
      EXPECT_EQ(vecLines, c.vecLines) << c.strText << (bWide ? " wide" : " narrow");
      EXPECT_TRUE(recorder.Lines().empty()) << "an explained rejection is not logged";
    }
  }
  // The logging twin logs the same lines. The table holds more than a
  // burst: a clock that moves a period on at each reading ends the
  // suppression that a warning starts, and the case is judged again.
  std::int64_t nNow = 0;
  // Each reading is 61 seconds after the last, just over the minute of silence, so a suppression
  // has ended by the next message. The ten cases give eleven messages, one more than a burst.
  norv::SetCalendarClock([&nNow] { return nNow += 61; });
  velline_testing::LogRecorder recorder;
  for (const ExplainedCase& c : c_aExplained) {
    int nCode = 0;
    // A warning as the last line means that the throttle replaced a message of this case. The
    // round is then repeated from an empty recorder, so that a case with two lines is compared
    // whole and not in halves.
    do {
      recorder.Clear();
      IsValidValue(c.strText, c.eType, nCode);
    } while (!recorder.Lines().empty() &&
             recorder.Lines().back().eLevel == norv::ELogLevel::eWarning);
    std::vector<std::string> vecLogged;
    // Only the texts are compared, not the levels, so the debug notice for "jan" is matched like
    // the error lines.
    for (const velline_testing::LogLine& line : recorder.Lines()) vecLogged.push_back(line.strText);
    EXPECT_EQ(vecLogged, c.vecLines) << c.strText;
  }
  // The clock refers to the local nNow, so it must be removed before this function returns.
  norv::SetCalendarClock(nullptr);
}

TEST(ExplainingIsValidValue, WideTextIsExplainedInUtf8) {
  std::vector<std::string> vecLines;
  int nCode = 0;
  // Three wide characters become five bytes in the line, as each accented letter takes two in
  // UTF-8.
  EXPECT_FALSE(IsValidValue(std::wstring(L"\u00E9t\u00E9"), eInteger, nCode, vecLines));
  EXPECT_EQ(vecLines, std::vector<std::string>{
                          "[\xC3\xA9t\xC3\xA9] is an invalid integer - not a valid number."});
}

TEST(ExplainingIsValidValue, ValidValueLeavesNoLines) {
  std::vector<std::string> vecLines = {"left from before"};
  int nCode = 999;
  EXPECT_TRUE(IsValidValue(std::string("102 3/4"), ePrice, nCode, vecLines));
  EXPECT_EQ(nCode, 0);
  EXPECT_TRUE(vecLines.empty());
}

// Explaining neither waits for the throttle nor uses up its burst.
TEST(ExplainingIsValidValue, IsNotThrottledAndLeavesTheThrottleAlone) {
  // A fixed time keeps the silence started below from ending, so the last explanation is given
  // while the log is suppressed.
  norv::SetCalendarClock([] { return std::int64_t(5000); });
  velline_testing::LogRecorder recorder;
  std::vector<std::string> vecLines;
  int nCode = 0;
  // Thirty rejections are three bursts' worth. Exactly one line after each shows both that none is
  // withheld and that the vector is emptied every time.
  for (int i = 0; i < 30; ++i) {
    ASSERT_FALSE(IsValidValue(std::string("x"), eInteger, nCode, vecLines));
    ASSERT_EQ(vecLines.size(), 1u) << "rejection " << i;
  }
  EXPECT_TRUE(recorder.Lines().empty());
  // Had the thirty explained rejections counted, the burst would already be spent and fewer than
  // 11 lines would appear here.
  for (int i = 0; i < 11; ++i) IsValidValue(std::string("x"), eInteger, nCode);
  ASSERT_EQ(recorder.Lines().size(), 11u) << "a burst of 10 and the warning";
  EXPECT_EQ(recorder.Lines().back().eLevel, norv::ELogLevel::eWarning);
  EXPECT_FALSE(IsValidValue(std::string("x"), eInteger, nCode, vecLines));
  EXPECT_EQ(vecLines, std::vector<std::string>{"[x] is an invalid integer - not a valid number."});
  norv::SetCalendarClock(nullptr);
}

}  // namespace
