#include "vellineutils/norv/date.h"

#include <gtest/gtest.h>

namespace {

TEST(NorvDateTest, FollowsTheGregorianCalendar) {
  struct {
    int nDay, nMonth, nYear;
    bool bValid;
  } const aCases[] = {
      {1, 1, 1, true},      {31, 12, 9999, true}, {29, 2, 2024, true},  {29, 2, 2000, true},
      {29, 2, 1900, false}, {29, 2, 2023, false}, {31, 4, 2024, false}, {30, 4, 2024, true},
      {0, 1, 2024, false},  {32, 1, 2024, false}, {1, 0, 2024, false},  {1, 13, 2024, false},
      {1, 1, 0, false},     {-1, 1, 2024, false},
  };
  for (const auto& c : aCases) {
    EXPECT_EQ(norv::NorvDate(c.nDay, c.nMonth, c.nYear).IsValid(), c.bValid)
        << c.nDay << "/" << c.nMonth << "/" << c.nYear;
  }
}

}  // namespace
