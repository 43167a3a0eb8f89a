/*
 * Drives CProgress with a clock and a writer that the tests control, so the timing of its output
 * is fixed and every string it writes can be compared exactly.
 */
#include "io/progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(ProgressTest, ShowsNothingInTheFirstSecondThenTheRateAndWipesTheLine) {
  double dNow = 100.0;
  std::vector<std::string> vecWritten;
  {
    CProgress progress(
        [&dNow] { return dNow; },
        [&vecWritten](const std::string& strText) { vecWritten.push_back(strText); });
    std::size_t nMessages = 0;
    auto fnMessages = [&](int nCount, unsigned long long nBytes) {
      for (int i = 0; i < nCount; ++i) progress.Update(nBytes, ++nMessages);
    };
    dNow = 100.9;
    fnMessages(1000, 900000);
    EXPECT_TRUE(vecWritten.empty());
    dNow = 102.0;
    fnMessages(256, 20000000);
    ASSERT_EQ(vecWritten.size(), 1u);
    // The rate is 10.0 MB/s because 20000000 bytes came in the 2.0 seconds since construction at
    // 100.0.
    EXPECT_EQ(vecWritten[0], "\r20.0 MB, 1024 messages, 10.0 MB/s");
    fnMessages(256, 21000000);  // no time has passed: no new line
    EXPECT_EQ(vecWritten.size(), 1u);
  }
  ASSERT_EQ(vecWritten.size(), 2u);
  // The 33 spaces cover the 33 characters shown after the carriage return; they are written when
  // the inner scope destroys the object.
  EXPECT_EQ(vecWritten[1], "\r" + std::string(33, ' ') + "\r");
}

TEST(ProgressTest, ShortRunWritesNothingAtAll) {
  std::vector<std::string> vecWritten;
  {
    CProgress progress(
        [] { return 5.0; },
        [&vecWritten](const std::string& strText) { vecWritten.push_back(strText); });
    for (std::size_t i = 1; i <= 5000; ++i) progress.Update(i * 100, i);
  }
  EXPECT_TRUE(vecWritten.empty());
}

}  // namespace
