#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/month_names.h"
#include "vellineutils/validation/validation.h"

namespace {

using validation_testing::Case;
using validation_testing::Valid;

// `strFault` brings its own punctuation, because the message goes on in two ways: " - month is
// invalid." for a named fault, or just "." when the parts are well formed but no such day exists.
validation_testing::Verdict InvalidDate(const std::string& strText, const std::string& strFault) {
  return validation_testing::Invalid("[" + strText + "] is an invalid date" + strFault);
}

validation_testing::Verdict MonthCaseNotice(const std::string& strMonth) {
  return {false,
          validation_testing::c_nUntouched,
          {velline_testing::Dbg("Month [" + strMonth + "] will be converted to upper case.")}};
}

class DateCases : public testing::TestWithParam<Case> {};

TEST_P(DateCases, BothTwinsGiveTheVerdict) {
  validation_testing::ExpectBothTwins(
      [](const auto& strText, int&) { return IsValidDate(strText); }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DateCases,
    testing::Values(
        Case{"Blank", " ", Valid()}, Case{"Spaces", "05 MAR 2024", Valid()},
        Case{"TabFirst", "05\tMAR 2024", Valid()}, Case{"TabSecond", "05 MAR\t2024", Valid()},
        Case{"TwoTabs", "05\tMAR\t2024", Valid()}, Case{"LastMonth", "31 DEC 0001", Valid()},
        Case{"LeapDay", "29 FEB 2024", Valid()}, Case{"SignedDay", "+1 JAN 2024", Valid()},
        Case{"TenLong", "5 MAR 2024", InvalidDate("5 MAR 2024", " - length must be [11].")},
        Case{"TwelveLong", "05 MAR 2024 ", InvalidDate("05 MAR 2024 ", " - length must be [11].")},
        Case{"Empty", "", InvalidDate("", " - length must be [11].")},
        Case{"DashAtTwo", "05-MAR-2024",
             InvalidDate("05-MAR-2024", " - character at position [2] must be space or tab.")},
        Case{"DashAtSix", "05 MAR-2024",
             InvalidDate("05 MAR-2024", " - character at position [6] must be space or tab.")},
        Case{"FiveLetterMonth", "01 JUNE 200",
             InvalidDate("01 JUNE 200", " - character at position [6] must be space or tab.")},
        Case{"LetterDay", "AB JAN 2024", InvalidDate("AB JAN 2024", " - day must be an integer.")},
        Case{"SpaceInDay", " 1 JAN 2024", InvalidDate(" 1 JAN 2024", " - day must be an integer.")},
        Case{"LetterInYear", "01 JAN 20X0",
             InvalidDate("01 JAN 20X0", " - year must be an integer.")},
        Case{"YearZero", "01 JAN 0000", InvalidDate("01 JAN 0000", " - year must be above zero.")},
        Case{"YearZeroBeforeMonth", "01 jan 0000",
             InvalidDate("01 jan 0000", " - year must be above zero.")},
        Case{"NegativeYear", "01 JAN -001",
             InvalidDate("01 JAN -001", " - year must be above zero.")},
        Case{"LowerCaseMonth", "01 jan 2024", MonthCaseNotice("jan")},
        Case{"MixedCaseMonth", "01 Jan 2024", MonthCaseNotice("Jan")},
        Case{"UnknownMonth", "01 XYZ 2024", InvalidDate("01 XYZ 2024", " - month is invalid.")},
        Case{"LowerCaseUnknownMonth", "01 ja1 2024",
             InvalidDate("01 ja1 2024", " - month is invalid.")},
        Case{"NoLeapDay", "29 FEB 2023", InvalidDate("29 FEB 2023", ".")},
        Case{"ThirtyFirstOfApril", "31 APR 2024", InvalidDate("31 APR 2024", ".")},
        Case{"DayZero", "00 JAN 2024", InvalidDate("00 JAN 2024", ".")},
        Case{"NegativeDay", "-1 JAN 2024", InvalidDate("-1 JAN 2024", ".")}),
    validation_testing::CaseName);

TEST(LookupMonth, FindsExactNamesInBothTables) {
  // Written out again and not read from the month tables, so that a misspelt or misplaced entry
  // there fails the test.
  const char* const aszNames[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  for (int i = 0; i < 12; ++i) {
    const std::string strName(aszNames[i]);
    EXPECT_EQ(LookupMonth(std::string_view(strName)), i + 1) << strName;
    const std::wstring wstrName = validation_testing::Widen(strName);
    EXPECT_EQ(LookupMonth(std::wstring_view(wstrName)), i + 1) << strName;
  }
  using namespace std::string_view_literals;
  // Wrong case, too short, too long and empty. The sv suffix keeps the null in the last one, which
  // makes it four characters long and not equal to "JAN".
  for (std::string_view svOther : {"jan"sv, "JA"sv, "JANU"sv, ""sv, "JAN\0"sv}) {
    EXPECT_EQ(LookupMonth(svOther), -1) << svOther;
  }
}

}  // namespace
