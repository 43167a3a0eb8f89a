#include <gtest/gtest.h>

#include <string>

#include "vellineutils/testing/log_recorder.h"
#include "vellineutils/validation/validation.h"
#include "vellineutils/testing/validation_test_support.h"

namespace {

using validation_testing::Judge;
using validation_testing::Widen;

const int c_anEveryType[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1000};

struct ValueCase {
  int nType;
  const char* szText;
  bool bValid;
  int nCode;
};

// Results and codes; the messages are those of the validators.
const ValueCase c_aCases[] = {
    {1, "12", true, 0},           {1, "12.5", false, 408},
    {1, "1234567890123", false, 403},
    {2, "102 3/4", true, 0},      {2, "3/4", false, 408},
    {2, "8589934593", false, 403},
    {3, "05 MAR 2024", true, 0},  {3, "31 FEB 2024", false, 402},
    {3, "01 jan 2024", false, 402},
    {4, "23:59", true, 0},        {4, "24:00", false, 401},
    {5, "23:59:59", true, 0},     {5, "24:00:00", false, 401},
    {6, "3", true, 0},            {6, "A", false, 408},
    {0, "12.5.x", true, 0},       {7, "12.5.x", true, 0},
    {9, "12.5.x", true, 0},       {-1, "12.5.x", true, 0},
};

TEST(IsValidValue, DispatchesByTypeInBothTwins) {
  for (const ValueCase& c : c_aCases) {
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
      int nCode = 999;
      EXPECT_TRUE(IsValidValue(std::string(szText), static_cast<EAppendix_AType>(nType), nCode));
      EXPECT_EQ(nCode, 0);
      nCode = 999;
      EXPECT_TRUE(IsValidValue(std::wstring(Widen(szText)), static_cast<EAppendix_AType>(nType),
                               nCode));
      EXPECT_EQ(nCode, 0);
    }
  }
  EXPECT_TRUE(recorder.Lines().empty());
}

TEST(IsValidValue, ResetsTheCodeWhereTheValidatorLeavesIt) {
  int nCode = 999;
  EXPECT_TRUE(IsValidInteger(std::string("12"), nCode));
  EXPECT_EQ(nCode, 999);
  EXPECT_TRUE(IsValidValue(std::string("12"), eInteger, nCode));
  EXPECT_EQ(nCode, 0);
}

TEST(IsValidValue, LogsTheValidatorsMessage) {
  velline_testing::LogRecorder recorder;
  int nCode = 0;
  EXPECT_FALSE(IsValidValue(std::wstring(L"A"), eEnumerated, nCode));
  EXPECT_EQ(recorder.Lines(),
            std::vector<velline_testing::LogLine>{velline_testing::Err(
                "[A] is an invalid enumeration value - value must be integer")});
}

}  // namespace
