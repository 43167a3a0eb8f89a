#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <boost/lexical_cast.hpp>

#include "vellineutils/testing/grouping_locale.h"
#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/number_text.h"
#include "vellineutils/validation/validation.h"

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The two conditions are nested because a compiler without __has_feature could not parse the call
// in the same #if. GCC defines __SANITIZE_THREAD__ instead, which the huge-text test checks beside
// this macro.
#define VELLINE_TEST_UNDER_CLANG_TSAN 1
#endif
#endif
#ifndef VELLINE_TEST_UNDER_CLANG_TSAN
#define VELLINE_TEST_UNDER_CLANG_TSAN 0
#endif

namespace {

using validation_testing::Case;
using validation_testing::Invalid;
using validation_testing::Valid;

std::string IntegerMessage(const std::string& strText, const std::string& strFault) {
  return "[" + strText + "] is an invalid integer - " + strFault;
}

class IntegerCases : public testing::TestWithParam<Case> {};

TEST_P(IntegerCases, BothTwinsGiveTheVerdict) {
  validation_testing::ExpectBothTwins(
      [](const auto& strText, int& nCode) { return IsValidInteger(strText, nCode); }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, IntegerCases,
    testing::Values(
        Case{"Blank", " ", Valid()}, Case{"Zero", "0", Valid()},
        Case{"LargestMagnitude", "34359738368", Valid()},
        Case{"LargestNegativeIsTwelveLong", "-34359738368", Valid()},
        Case{"PlusSign", "+34359738368", Valid()}, Case{"LeadingWhiteSpace", " \t12", Valid()},
        Case{"MagnitudeOneAbove", "34359738369",
             Invalid(403,
                     IntegerMessage("34359738369", "magnitude is greater than [34359738368]."))},
        Case{"NegativeMagnitudeOneAbove", "-34359738369",
             Invalid(403,
                     IntegerMessage("-34359738369", "magnitude is greater than [34359738368]."))},
        Case{"TwelveNines", "999999999999",
             Invalid(403,
                     IntegerMessage("999999999999", "magnitude is greater than [34359738368]."))},
        Case{"ThirteenDigits", "1234567890123",
             Invalid(403, IntegerMessage("1234567890123", "length is greater than [12]."))},
        Case{"ThirteenLettersAreTooLongFirst", "abcdefghijklm",
             Invalid(403, IntegerMessage("abcdefghijklm", "length is greater than [12]."))},
        Case{"DecimalPoint", "12.5",
             Invalid(408, IntegerMessage("12.5", "contains decimal point."))},
        Case{"Letters", "12a", Invalid(408, IntegerMessage("12a", "not a valid number."))},
        Case{"TrailingSpaceIsNotTrimmed", "12 ",
             Invalid(408, IntegerMessage("12 ", "not a valid number."))},
        Case{"Empty", "", Invalid(408, IntegerMessage("", "not a valid number."))},
        Case{"LoneSign", "-", Invalid(408, IntegerMessage("-", "not a valid number."))},
        Case{"LonePoint", ".", Invalid(408, IntegerMessage(".", "not a valid number."))}),
    validation_testing::CaseName);

// Starts with the closing bracket, so each case puts "[" and the rejected text in front.
const char c_szEnumerationFault[] = "] is an invalid enumeration value - value must be integer";

class EnumeratedCases : public testing::TestWithParam<Case> {};

TEST_P(EnumeratedCases, BothTwinsGiveTheVerdict) {
  // IsValidEnumerated reports no code, so the int that the lambda must take stays unused.
  validation_testing::ExpectBothTwins(
      [](const auto& strText, int&) { return IsValidEnumerated(strText); }, GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnumeratedCases,
    testing::Values(
        Case{"Blank", " ", Valid()}, Case{"Three", "3", Valid()}, Case{"Negative", "-3", Valid()},
        Case{"FortyDigitsHaveNoLimit", std::string(40, '7'), Valid()},
        Case{"Letter", "A", Invalid(std::string("[A") + c_szEnumerationFault)},
        Case{"Empty", "", Invalid(std::string("[") + c_szEnumerationFault)},
        Case{"DecimalPoint", "3.0", Invalid(std::string("[3.0") + c_szEnumerationFault)},
        Case{"LeadingSpaceIsNotTrimmed", " 3", Invalid(std::string("[ 3") + c_szEnumerationFault)}),
    validation_testing::CaseName);

// A text longer than a 32-bit count must not be judged by a cut-off prefix:
// the first 2^32 + 1 characters counted modulo 2^32 would be just "1".
TEST(EnumeratedBeyondThirtyTwoBits, IsRejected) {
  if (sizeof(std::size_t) <= sizeof(std::uint32_t)) GTEST_SKIP() << "no such text fits in memory";
#if defined(__SANITIZE_THREAD__) || VELLINE_TEST_UNDER_CLANG_TSAN
  // The thread checker's shadow of a 4 GB text takes more memory than test machines have.
  GTEST_SKIP() << "too large for the thread checker";
#endif
  std::string strHuge(std::size_t(std::numeric_limits<std::uint32_t>::max()) + 2, 'x');
  strHuge[0] = '1';
  strHuge[1] = '\0';  // the message prints only up to here
  velline_testing::LogRecorder recorder;
  EXPECT_FALSE(IsValidEnumerated(strHuge));
  EXPECT_EQ(recorder.Lines(), std::vector<velline_testing::LogLine>{
                                  velline_testing::Err(std::string("[1") + c_szEnumerationFault)});
}

TEST(GetMagnitude, ReadsTheNumberTheTextBeginsWith) {
  EXPECT_EQ(GetMagnitude(std::string(" -42x")), 42);
  // All six white space characters are skipped, and the digits are read in base ten: as octal,
  // 0019 would stop before the 9 and give 1.
  EXPECT_EQ(GetMagnitude(std::string("\t\n\v\f\r 0019")), 19);
  EXPECT_EQ(GetMagnitude(std::string("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(GetMagnitude(std::string("-9223372036854775807")), INT64_MAX);
  EXPECT_EQ(GetMagnitude(std::wstring(L" -42x")), 42);
  // Reading stops at the space, which leaves the whole part of a price with a fraction.
  EXPECT_EQ(GetMagnitude(std::string("+7 3/4")), 7);
  EXPECT_EQ(GetMagnitude(std::string("-34359738368")), 34359738368);
}

TEST(GetMagnitude, NarrowThrowsWithoutDigitsOrBeyond64BitsWideGivesZero) {
  EXPECT_THROW(GetMagnitude(std::string("-")), std::invalid_argument);
  EXPECT_THROW(GetMagnitude(std::string("+ 1")), std::invalid_argument);
  EXPECT_THROW(GetMagnitude(std::string("\x85"
                                        "1")),
               std::invalid_argument);
  EXPECT_THROW(GetMagnitude(std::string("9223372036854775808")), std::out_of_range);
  EXPECT_THROW(GetMagnitude(std::string("-99999999999999999999")), std::out_of_range);
  EXPECT_EQ(GetMagnitude(std::wstring(L"-")), 0);
}

// Only an optional sign and decimal digits that fit in 32 bits convert,
// whatever the global locale groups.
TEST(ToInt32, ReadsPlainIntegersOnlyUnderAGroupingGlobalLocale) {
  const velline_testing::CGlobalGroupingLocale grouping;
  struct {
    const char* szText;
    std::int64_t nValue;  // beyond 32 bits: the conversion fails
  } const aCases[] = {
      {"12345", 12345},
      {"+7", 7},
      {"-0", 0},
      {"0042", 42},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"2147483648", 1LL << 40},
      {"-2147483649", 1LL << 40},
      {"12,345", 1LL << 40},
      {"1,2", 1LL << 40},
      {"", 1LL << 40},
      {"-", 1LL << 40},
      {"+-1", 1LL << 40},
      {" 1", 1LL << 40},
      {"1 ", 1LL << 40},
  };
  for (const auto& c : aCases) {
    const std::string strText(c.szText);
    const std::wstring wstrText(strText.begin(), strText.end());
    // 1LL << 40 marks a text that must fail; it lies outside the 32-bit range, so no convertible
    // value can equal it. At the upper edge, 2147483648 reaches its last digit with 214748364
    // read, above (2147483647 - 8) / 10 = 214748363, and throws. With a minus sign the limit is
    // one higher, the quotient is 214748364, and the same digits pass.
    if (c.nValue == 1LL << 40) {
      EXPECT_THROW(ToInt32(std::string_view(strText)), boost::bad_lexical_cast) << strText;
      EXPECT_THROW(ToInt32(std::wstring_view(wstrText)), boost::bad_lexical_cast) << strText;
    } else {
      EXPECT_EQ(ToInt32(std::string_view(strText)), c.nValue) << strText;
      EXPECT_EQ(ToInt32(std::wstring_view(wstrText)), c.nValue) << strText;
    }
  }
}

}  // namespace
