/*
 * Checks IsValidTime and IsValidTimeWithSeconds against one table each, pairing a text with the
 * verdict and messages it must give. Small helpers build the expected messages, and a generic call
 * runs each row through both the narrow and the wide overload. The tables cover the bounds of each
 * part, the separators and the lengths, and they fix which fault is reported first.
 */
#include <gtest/gtest.h>

#include <string>

#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/validation.h"

namespace {

using validation_testing::Case;
using validation_testing::Valid;
using velline_testing::Err;

// Must match the wording of the hh:mm check, which differs from SecondsMessage's only in the words
// "with seconds".
std::string TimeMessage(const std::string& strText, const std::string& strFault) {
  return "[" + strText + "] is an invalid time - " + strFault;
}

std::string SecondsMessage(const std::string& strText, const std::string& strFault) {
  return "[" + strText + "] is an invalid time with seconds - " + strFault;
}

// For faults that produce a single message, which is every rejection by IsValidTime.
validation_testing::Verdict InvalidTime(const std::string& strText, const std::string& strFault) {
  return validation_testing::Invalid(TimeMessage(strText, strFault));
}

// For faults outside the hh:mm section, namely the length, the second colon and the seconds; a
// faulty section needs InvalidSection.
validation_testing::Verdict InvalidSeconds(const std::string& strText,
                                           const std::string& strFault) {
  return validation_testing::Invalid(SecondsMessage(strText, strFault));
}

// A faulty hh:mm part: the time check's message, then the section message.
validation_testing::Verdict InvalidSection(const std::string& strText,
                                           const std::string& strTimeFault) {
  // The first message quotes only five characters, because the hh:mm check is handed just that
  // prefix: "24:00:00" yields "[24:00]" and then "[24:00:00]". The order of the two is part of the
  // expectation.
  return {false,
          validation_testing::c_nUntouched,
          {Err(TimeMessage(strText.substr(0, 5), strTimeFault)),
           Err(SecondsMessage(strText, "hh:mm section is invalid."))}};
}

// A fixture of its own keeps this table apart from the one for times with seconds, as each
// instantiation feeds every TEST_P of its fixture.
class TimeCases : public testing::TestWithParam<Case> {};

// The unnamed int& only fits the call shape shared with validators that set an error code; the
// time checks have none.
TEST_P(TimeCases, BothTwinsGiveTheVerdict) {
  validation_testing::ExpectBothTwins(
      [](const auto& strText, int&) { return IsValidTime(strText); }, GetParam());
}

// "-1:30" is expected to pass since only the upper bound is tested, while " 9:30" fails because a
// space is no part of an integer. "25:99" has two faults and expects the hour message alone.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeCases,
    testing::Values(
        Case{"Blank", " ", Valid()}, Case{"Midnight", "00:00", Valid()},
        Case{"LastMinute", "23:59", Valid()}, Case{"NegativeHourPassesTheBound", "-1:30", Valid()},
        Case{"Hour24", "24:00", InvalidTime("24:00", "hour must be less than 24.")},
        Case{"Minute60", "12:60", InvalidTime("12:60", "minute must be less than 60.")},
        Case{"FourLong", "9:30", InvalidTime("9:30", "length must be [5].")},
        Case{"Empty", "", InvalidTime("", "length must be [5].")},
        Case{"WithSeconds", "12:34:56", InvalidTime("12:34:56", "length must be [5].")},
        Case{"PointAtTwo", "12.30", InvalidTime("12.30", "character at position [2] must be ':'.")},
        Case{"LetterHour", "ab:30", InvalidTime("ab:30", "hour must be an integer.")},
        Case{"SpacedHour", " 9:30", InvalidTime(" 9:30", "hour must be an integer.")},
        Case{"LetterMinute", "12:3x", InvalidTime("12:3x", "minute must be an integer.")},
        Case{"HourStopsTheCheck", "25:99", InvalidTime("25:99", "hour must be less than 24.")}),
    validation_testing::CaseName);

class TimeWithSecondsCases : public testing::TestWithParam<Case> {};

TEST_P(TimeWithSecondsCases, BothTwinsGiveTheVerdict) {
  validation_testing::ExpectBothTwins(
      [](const auto& strText, int&) { return IsValidTimeWithSeconds(strText); }, GetParam());
}

// "12:34-56" has a good section, so it expects one message about position 5, whereas "12-34:56"
// fails inside the section and expects two. "12:34", a valid time by itself, is refused here for
// its length.
INSTANTIATE_TEST_SUITE_P(
    Table, TimeWithSecondsCases,
    testing::Values(
        Case{"Blank", " ", Valid()}, Case{"Midnight", "00:00:00", Valid()},
        Case{"LastSecond", "23:59:59", Valid()},
        Case{"Second60", "23:59:60", InvalidSeconds("23:59:60", "seconds must be less than 60.")},
        Case{"LetterSecond", "12:34:5x", InvalidSeconds("12:34:5x", "seconds must be an integer.")},
        Case{"WithoutSeconds", "12:34", InvalidSeconds("12:34", "length must be [8].")},
        Case{"PointAtFive", "12:34-56",
             InvalidSeconds("12:34-56", "character at position [5] must be ':'.")},
        Case{"Hour24", "24:00:00", InvalidSection("24:00:00", "hour must be less than 24.")},
        Case{"DashAtTwo", "12-34:56",
             InvalidSection("12-34:56", "character at position [2] must be ':'.")},
        Case{"LetterMinute", "12:3x:00", InvalidSection("12:3x:00", "minute must be an integer.")}),
    validation_testing::CaseName);

}  // namespace
