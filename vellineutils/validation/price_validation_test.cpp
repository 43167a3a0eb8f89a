/*
 * Checks IsValidPrice against a table of texts, each paired with the verdict it must give. One
 * parameterized test runs every row through a generic call, so the narrow and wide overloads share
 * the same expectations. The rows sit on both sides of each limit, and some break two rules at
 * once to fix which one is reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "vellineutils/testing/validation_test_support.h"
#include "vellineutils/validation/validation.h"

namespace {

using validation_testing::Case;
using validation_testing::Invalid;
using validation_testing::Valid;

// Builds the whole expected message from the text and the fault, so a row states only what
// differs.
validation_testing::Verdict InvalidPrice(int nCode, const std::string& strText,
                                         const std::string& strFault) {
  return Invalid(nCode, "[" + strText + "] is an invalid price - " + strFault);
}

// These endings repeat the validator's wording and have to change together with it.
const char c_szImproper[] = "fraction part is improper fraction.";
const char c_szDenominator[] = "denominator is does not match allowed values.";
const char c_szNotNumber[] = "not a valid number.";

class PriceCases : public testing::TestWithParam<Case> {};

// The `auto` parameter lets the one lambda pick the overload for either string type.
TEST_P(PriceCases, BothTwinsGiveTheVerdict) {
  validation_testing::ExpectBothTwins(
      [](const auto& strText, int& nCode) { return IsValidPrice(strText, nCode); }, GetParam());
}

// Code 403 belongs to the magnitude rows alone; the other rejections expect 408. "9999999 1/2"
// uses all 11 characters. GoogleTest needs the row names to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PriceCases,
    testing::Values(
        Case{"Blank", " ", Valid()}, Case{"ThreeQuarters", "102 3/4", Valid()},
        Case{"LargestDenominator", "1 1/256", Valid()}, Case{"ZeroNumerator", "5 0/2", Valid()},
        Case{"NegativeWithFraction", "-1 1/2", Valid()},
        Case{"WholePartOnlyLimitedByLength", "9999999 1/2", Valid()},
        Case{"LargestMagnitude", "8589934592", Valid()},
        Case{"LargestNegativeMagnitude", "-8589934592", Valid()},
        Case{"MagnitudeOneAbove", "8589934593",
             InvalidPrice(403, "8589934593", "magnitude is greater than [8589934592].")},
        Case{"NegativeMagnitudeOneAbove", "-8589934593",
             InvalidPrice(403, "-8589934593", "magnitude is greater than [8589934592].")},
        Case{"TwelveDigitsAreTooLong", "123456789012",
             InvalidPrice(408, "123456789012", "length is greater than [11].")},
        Case{"BareFraction", "3/4", InvalidPrice(408, "3/4", "no space before fraction.")},
        Case{"ImproperFraction", "102 5/4", InvalidPrice(408, "102 5/4", c_szImproper)},
        Case{"WholeFraction", "102 4/4", InvalidPrice(408, "102 4/4", c_szImproper)},
        Case{"ImproperBeforeDenominator", "102 5/3", InvalidPrice(408, "102 5/3", c_szImproper)},
        Case{"OddDenominator", "102 3/5", InvalidPrice(408, "102 3/5", c_szDenominator)},
        Case{"DenominatorAbove256", "1 1/512", InvalidPrice(408, "1 1/512", c_szDenominator)},
        Case{"DenominatorOne", "1 0/1", InvalidPrice(408, "1 0/1", c_szDenominator)},
        Case{"DecimalPoint", "12.5", InvalidPrice(408, "12.5", c_szNotNumber)},
        Case{"Empty", "", InvalidPrice(408, "", c_szNotNumber)},
        Case{"LoneSign", "+", InvalidPrice(408, "+", c_szNotNumber)},
        Case{"EmptyNumerator", "1 /2", InvalidPrice(408, "1 /2", c_szNotNumber)},
        Case{"TrailingSpace", "1 1/2 ", InvalidPrice(408, "1 1/2 ", c_szNotNumber)},
        Case{"TwoSpaces", "1  1/2", InvalidPrice(408, "1  1/2", c_szNotNumber)}),
    validation_testing::CaseName);

}  // namespace
